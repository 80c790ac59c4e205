"""convergence.png of a sweep over functions and dimensions: one panel per
(function, dimension), one line per algorithm (the median of its runs over
instances and seeds, with the quartiles as a band), log axes, one legend
that names each algorithm once, and a figure no larger than MAX_INCHES."""
import math

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402  (after choosing the file backend)

from . import plotlayout, plotstyle, stats  # noqa: E402

PANEL = (2.8, 2.1)   # inches of one panel, before the figure is bounded
MAX_INCHES = 24.0    # the figure's width and height at most (2400 pixels)
LEGEND_INCHES = 1.8


def _grid_values(manifest, field):
    return next(g["values"] for g in manifest["grid"] if g["field"] == field)


def _groups(manifest, adapter):
    """[(panel values, [(line name, config ids)])] in the grid's order."""
    panels, lines_of = [], {}
    line_fields = [g["field"] for g in manifest["grid"]
                   if g["field"] not in adapter.PANEL_FIELDS + adapter.POOLED_FIELDS]
    for config in manifest["configs"]:
        values = config["values"]
        panel = tuple(values[f] for f in adapter.PANEL_FIELDS)
        line = " ".join(str(values[f]) for f in line_fields) or "all runs"
        if panel not in lines_of:
            panels.append(panel)
            lines_of[panel] = {}
        lines_of[panel].setdefault(line, []).append(config["id"])
    return [(panel, list(lines_of[panel].items())) for panel in panels]


def layout(count):
    """(columns, rows, figure inches) for count panels: near square, scaled
    down together so that neither side exceeds MAX_INCHES."""
    columns = max(1, math.ceil(math.sqrt(count)))
    rows = max(1, math.ceil(count / columns))
    width, height = columns * PANEL[0] + LEGEND_INCHES, rows * PANEL[1] + 0.6
    scale = min(1.0, MAX_INCHES / width, MAX_INCHES / height)
    return columns, rows, (width * scale, height * scale)


def draw(manifest, results, x, adapter, curves):
    """curves(config ids) -> [(position, values)] of those configurations' runs."""
    groups = _groups(manifest, adapter)
    names = list(dict.fromkeys(name for _, lines in groups for name, _ in lines))
    colours = dict(zip(names, plotstyle.pairs_for([{"values": {}}] * len(names), [])))
    columns, rows, size = layout(len(groups))
    fig, axes = plt.subplots(rows, columns, figsize=size, dpi=plotlayout.DPI, squeeze=False)
    drawn = {}
    for ax, (panel, lines) in zip(axes.flat, groups):
        for name, ids in lines:
            curve = curves(ids)
            if not curve:
                continue
            colour, style = colours[name]
            positions = [p for p, _ in curve]
            summaries = [stats.summarise(v) for _, v in curve]
            drawn[name] = ax.plot(positions, [s["median"] for s in summaries], color=colour,
                                  linestyle=style, label=name)[0]
            ax.fill_between(positions, [s["q1"] for s in summaries],
                            [s["q3"] for s in summaries], color=colour, alpha=0.2, linewidth=0)
        ax.set_xscale("log")
        ax.set_yscale("log")
        ax.set_title(", ".join("%s %s" % (f if f != "dim" else "n =", v)
                               for f, v in zip(adapter.PANEL_FIELDS, panel))
                     .replace("function ", ""), fontsize="small")
        ax.tick_params(labelsize="x-small")
        ax.grid(True, alpha=0.3)
    for ax in list(axes.flat)[len(groups):]:
        ax.set_visible(False)
    fig.supxlabel("evaluations (log scale)", fontsize="small")
    fig.supylabel("best value so far: median and quartiles (log scale)", fontsize="small")
    if drawn:
        fig.legend(list(drawn.values()), list(drawn), loc="upper right", fontsize="small")
    else:
        axes[0][0].text(0.5, 0.5, "no completed runs", transform=axes[0][0].transAxes,
                        ha="center")
    fig.tight_layout(rect=(0, 0, 1 - LEGEND_INCHES / size[0] * min(1.0, size[0] / 10), 1))
    return fig
