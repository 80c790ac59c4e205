// Reading of the configuration text. The scan itself is the standard
// formatted input over the template; a second pass follows the same
// template by hand, only to say where a scan stopped and to see the digits
// as written.
#include "lectura.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "extern.h"

const CampoEntrada CAMPOS_ENTRADA[NUM_CAMPOS] = {
    {"Numero de variables de entrada", "Numero de variables de entrada"},
    {"Numero de Generaciones de la Estrategia de Evolucion",
     "Numero de Generaciones de la Estrategia de Evolucion"},
    {"Numero de padres en la EE. Mu", "Mu"},
    {"Numero de hijos en la EE. Landa", "Landa"},
    {"Longitud de la cadena de desviaciones estandar. N_sigma", "N_sigma"},
    {"Longitud de la cadena de angulos. N_alfa", "N_alfa"},
    {"Operador de recombinacion a aplicar en la cadena solucion. Omega_x", "Omega_x"},
    {"Operador de recombinacion a aplicar en la cadena de desviaciones. Omega_sigma",
     "Omega_sigma"},
    {"Operador de recombinacion a aplicar en la cadena de angulos. Omega_alfa", "Omega_alfa"},
    {"Numero de padres a considerar en la recombinacion de la cadena solucion. Delta_x",
     "Delta_x"},
    {"Numero de padres a considerar en la recombinacion de la cadena de desviaciones. "
     "Delta_sigma",
     "Delta_sigma"},
    {"Numero de padres a considerar en la recombinacion de la cadena de angulos. Delta_alfa",
     "Delta_alfa"},
    {"Semilla", "Semilla"}};

// Label k with its separators as the template has them: a space before
// every label but the first, then " =".
static std::string Pieza(int k) {
  return std::string(k > 0 ? " " : "") + CAMPOS_ENTRADA[k].etiqueta + " =";
}

const char *PlantillaEntrada() {
  static std::string plantilla;
  if (plantilla.empty())
    for (int k = 0; k < NUM_CAMPOS; k++) plantilla += Pieza(k) + (k < 12 ? " %d" : " %f");
  return plantilla.c_str();
}

int EscaneaEntrada(const char *texto, size_t n) {
  if (n == 0) return 0;  // nothing to scan; every field keeps its value
  FILE *f = fmemopen(const_cast<char *>(texto), n, "r");
  if (f == nullptr) return 0;
  // The number of converted fields is deliberately not acted on: the
  // fields after a mismatch keep their initial values.
  const int convertidos =
      fscanf(f, PlantillaEntrada(), &n_x, &n_gen_ee, &Mu, &Landa, &n_sigma, &n_alfa, &Omega_x,
             &Omega_sigma, &Omega_alfa, &Delta_x, &Delta_sigma, &Delta_alfa, &semilla);
  fclose(f);
  return convertidos < 0 ? 0 : convertidos;
}

// White space as the scan sees it (the C locale).
static bool EsBlanco(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

struct Cursor {
  const char *t;
  size_t n, pos;
  void SaltaBlancos() {
    while (pos < n && EsBlanco(t[pos])) pos++;
  }
};

// Where a label stopped matching: the word of the text and of the label.
struct Desajuste {
  size_t en_texto, en_pieza;
};

static bool CasaEtiqueta(Cursor &c, const std::string &pieza, Desajuste *d) {
  d->en_texto = c.pos;
  d->en_pieza = 0;
  for (size_t i = 0; i < pieza.size(); i++) {
    if (pieza[i] == ' ') {
      c.SaltaBlancos();
      d->en_texto = c.pos;
      d->en_pieza = i + 1;
    } else if (c.pos < c.n && c.t[c.pos] == pieza[i]) {
      c.pos++;
    } else {
      return false;
    }
  }
  return true;
}

// An optional sign and at least one digit, after white space.
static bool CasaEntero(Cursor &c, ValorEscrito *v) {
  c.SaltaBlancos();
  v->inicio = c.pos;
  size_t p = c.pos;
  if (p < c.n && (c.t[p] == '+' || c.t[p] == '-')) p++;
  const size_t digitos = p;
  while (p < c.n && c.t[p] >= '0' && c.t[p] <= '9') p++;
  if (p == digitos) return false;
  c.pos = v->fin = p;
  return true;
}

// A short excerpt of the text from `pos`, to the end of its line at most,
// with every byte that is not plain printable ASCII escaped.
static std::string Extracto(const char *t, size_t n, size_t pos) {
  static const size_t MAXIMO = 32;
  std::string s = "\"";
  size_t i = pos;
  for (; i < n && i - pos < MAXIMO && (t[i] != '\n' || i == pos); i++) {
    const unsigned char c = static_cast<unsigned char>(t[i]);
    char buf[8];
    if (c == '"' || c == '\\') snprintf(buf, sizeof buf, "\\%c", c);
    else if (c == '\n') snprintf(buf, sizeof buf, "\\n");
    else if (c == '\t') snprintf(buf, sizeof buf, "\\t");
    else if (c == '\r') snprintf(buf, sizeof buf, "\\r");
    else if (c >= 0x20 && c < 0x7f) snprintf(buf, sizeof buf, "%c", c);
    else snprintf(buf, sizeof buf, "\\x%02X", c);
    s += buf;
  }
  if (i < n && t[i] != '\n') s += "...";
  return s + "\"";
}

static void Situa(const char *t, size_t pos, LecturaDetenida *d) {
  d->posicion = pos;
  d->linea = 1;
  size_t inicio_linea = 0;
  for (size_t i = 0; i < pos; i++)
    if (t[i] == '\n') {
      d->linea++;
      inicio_linea = i + 1;
    }
  d->columna = static_cast<int>(pos - inicio_linea + 1);
}

static std::string Palabra(const char *t, size_t n, size_t pos) {
  size_t fin = pos;
  while (fin < n && !EsBlanco(t[fin])) fin++;
  return std::string(t + pos, fin - pos);
}

static bool IgualSinMayusculas(const std::string &a, const std::string &b) {
  if (a.size() != b.size() || a == b) return false;
  for (size_t i = 0; i < a.size(); i++) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The usual causes of a stop, checked in order of how clearly they show.
static std::string Pista(const char *t, size_t n, const LecturaDetenida &d,
                         const std::string &palabra_esperada, size_t fin_valor_anterior) {
  const size_t p = d.posicion;
  const char *campo = CAMPOS_ENTRADA[d.campo - 1].nombre;
  if (p == 0 && n >= 3 && memcmp(t, "\xEF\xBB\xBF", 3) == 0)
    return "el fichero empieza con la marca de orden de bytes de UTF-8 (BOM): guardelo sin ella";
  if (n == 0) return "el fichero esta vacio";
  if (p == 0 && EsBlanco(t[0]))
    return "el fichero empieza con espacio en blanco: la primera etiqueta debe ir al principio";
  if (p == n)
    return "el fichero se acaba antes de completar el campo " + std::to_string(d.campo) + " (" +
           campo + ")";
  const std::string palabra = Palabra(t, n, p);
  for (char c : palabra)
    if (static_cast<unsigned char>(c) >= 0x80)
      return "la etiqueta lleva caracteres fuera de ASCII (acentos, por ejemplo): escribala "
             "sin ellos";
  if (IgualSinMayusculas(palabra.substr(0, palabra_esperada.size()), palabra_esperada))
    return "en las etiquetas cuentan las mayusculas y minusculas";
  if (!palabra.empty() && palabra.size() < palabra_esperada.size() &&
      palabra_esperada.compare(0, palabra.size(), palabra) == 0)
    return "la palabra \"" + palabra_esperada +
           "\" aparece partida: dentro de una palabra no caben espacios ni saltos de linea";
  if (d.campo > 1 && d.campo <= NUM_CAMPOS && p == fin_valor_anterior)
    return "el valor del campo " + std::to_string(d.campo - 1) + " (" +
           CAMPOS_ENTRADA[d.campo - 2].nombre + ") debe ser un numero entero";
  return "";
}

static void Detiene(const char *t, size_t n, int campo, size_t pos, const std::string &esperado,
                    const std::string &palabra_esperada, size_t fin_valor_anterior,
                    LecturaDetenida *d) {
  d->campo = campo;
  Situa(t, pos, d);
  d->esperado = esperado;
  d->encontrado = pos < n ? Extracto(t, n, pos) : "el final del fichero";
  d->pista = Pista(t, n, *d, palabra_esperada, fin_valor_anterior);
}

bool SigueLectura(const char *texto, size_t n, int convertidos, ValorEscrito escritos[12],
                  LecturaDetenida *detenida) {
  Cursor c{texto, n, 0};
  size_t fin_anterior = static_cast<size_t>(-1);
  for (int k = 0; k < NUM_CAMPOS; k++) {
    const std::string pieza = Pieza(k);
    Desajuste d;
    const bool etiqueta = CasaEtiqueta(c, pieza, &d);
    if (!etiqueta) {
      if (k < convertidos) return false;
      const std::string resto = pieza.substr(d.en_pieza);
      Detiene(texto, n, k + 1, d.en_texto, "\"" + resto + "\"", resto.substr(0, resto.find(' ')),
              d.en_pieza == (k > 0 ? 1u : 0u) ? fin_anterior : static_cast<size_t>(-1),
              detenida);
      return true;
    }
    if (k == NUM_CAMPOS - 1) {
      // The seed follows the scan's own rules for reals; only its absence
      // is reported.
      if (convertidos == NUM_CAMPOS) return true;
      c.SaltaBlancos();
      Detiene(texto, n, k + 1, c.pos, "un numero real", "", static_cast<size_t>(-1), detenida);
      return true;
    }
    const bool valor = CasaEntero(c, &escritos[k]);
    if (valor != (k < convertidos)) return false;
    if (!valor) {
      Detiene(texto, n, k + 1, escritos[k].inicio, "un numero entero", "",
              static_cast<size_t>(-1), detenida);
      return true;
    }
    fin_anterior = escritos[k].fin;
  }
  return true;
}

std::string MensajeLecturaDetenida(const LecturaDetenida &d) {
  std::string s = "Lectura detenida en la linea " + std::to_string(d.linea) + ", columna " +
                  std::to_string(d.columna) + " (campo " + std::to_string(d.campo) + ", " +
                  CAMPOS_ENTRADA[d.campo - 1].nombre + "): se esperaba " + d.esperado +
                  ", se encontro " + d.encontrado;
  if (!d.pista.empty()) s += "; " + d.pista;
  return s;
}

// True when the digits (optional sign, then at least one digit) fit an int.
static bool CabeEnEntero(const char *t, ValorEscrito v) {
  size_t p = v.inicio;
  const bool negativo = t[p] == '-';
  if (t[p] == '+' || t[p] == '-') p++;
  while (p < v.fin - 1 && t[p] == '0') p++;
  if (v.fin - p > 10) return false;
  unsigned long long valor = 0;
  for (; p < v.fin; p++) valor = 10 * valor + static_cast<unsigned>(t[p] - '0');
  return valor <= (negativo ? 2147483648ull : 2147483647ull);
}

std::string DesbordamientoEntero(const char *texto, int convertidos,
                                 const ValorEscrito escritos[12]) {
  static const size_t MAXIMO = 40;
  for (int k = 0; k < convertidos && k < 12; k++) {
    if (CabeEnEntero(texto, escritos[k])) continue;
    const size_t largo = escritos[k].fin - escritos[k].inicio;
    std::string cifras(texto + escritos[k].inicio, largo < MAXIMO ? largo : MAXIMO);
    if (largo > MAXIMO) cifras += "...";
    return std::string("Parametro fuera de rango: ") + CAMPOS_ENTRADA[k].nombre + " = " +
           cifras + " (no cabe en un entero: debe estar entre -2147483648 y 2147483647)";
  }
  return "";
}
