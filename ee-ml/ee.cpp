// The normal deviate and the generation loop of the (Mu, Landa)
// evolution strategy.
#include <cstdio>
#include <cstring>

#include "extern.h"
#include "normal.h"

double ValorNormal(float desv) {
  Generador gen{Seed};
  const double z = Normal(gen, desv);
  Seed = gen.estado;
  return z;
}

void EE_MuComaLanda() {
  InicializaPadres();

  // Counted so that n_gen_ee = INT_MAX cannot overflow the counter.
  int i = 0;
  while (i < n_gen_ee) {
    i++;
    Recombinacion();
    Mutacion();
    SeleccionComa();
    if (Hijos[0].fitness < Best_guy.fitness) {
      memcpy(Best_guy.Gene, Hijos[0].Gene, static_cast<size_t>(n_total) * sizeof(TipoGen));
      Best_guy.fitness = Hijos[0].fitness;
      Best_guy.Gen = i;
    }
    if (i == 1 || i % IntervaloProgreso == 0)
      printf("\n Gen. Actual: %d. Mejor Individuo: %e. Gen. Mejor: %d", i, Best_guy.fitness,
             Best_guy.Gen);
  }

  printf("\n\nMejor Individuo:\n (");
  for (int j = 0; j < n_x - 1; j++) printf("%e, ", Best_guy.Gene[j]);
  printf("%e)\n\n", Best_guy.Gene[n_x - 1]);
  printf("Fitness: %e. Gen. Mejor: %d\n", Best_guy.fitness, Best_guy.Gen);
}
