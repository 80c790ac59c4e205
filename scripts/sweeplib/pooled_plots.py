"""The pictures of the pooled statistics: ert_dimension.png, the ERT over
the dimension against the dimension, a panel per function and a line per
algorithm with its bootstrap interval; and for the suite's sweeps
ecdf_groups.png, the runtime ECDFs per group of functions (as COCO groups
bbob's) and over all of them, a row per dimension."""
import math

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402  (after choosing the file backend)

from . import adapters, convergence_panels, files, plotlayout, plotstyle  # noqa: E402
from . import pooled_table, stats, suite_functions, suite_plots  # noqa: E402
from . import targets as fixed_target  # noqa: E402

# COCO's groups of bbob's functions, by number; the project's 25th,
# Ackley's function, is in "all" only.
GROUPS = [("separable", range(1, 6)), ("moderate", range(6, 10)),
          ("ill-conditioned", range(10, 15)), ("multimodal", range(15, 20)),
          ("weakly structured", range(20, 25)), ("all", range(1, 26))]


def _save(fig, path):
    files.replace_with(path, lambda f: fig.savefig(f, format="png"), binary=True)
    plt.close(fig)


def _colours(names):
    return dict(zip(names, plotstyle.pairs_for([{"values": {}}] * len(names), [])))


def hardest_reached(groups, function, targets):
    """The smallest target that some run of the function reached, or None."""
    reached = [t for t in targets for (_, f, _), runs in groups.items()
               if f == function and any(run.runtime(t) is not None for run in runs)]
    return min(reached) if reached else None


def ert_points(groups, algorithm, function, target):
    """[(dimension, ERT / dimension, low / dimension, high / dimension)] where
    the ERT is finite."""
    points = []
    for (a, f, dimension), runs in sorted(groups.items(), key=lambda item: item[0][2]):
        if (a, f) != (algorithm, function):
            continue
        attempts = fixed_target.runtimes(runs, target)
        ert = stats.expected_running_time(attempts)
        if ert is None or math.isinf(ert):
            continue
        key = "%s|%s|%d|%r" % (a, f, dimension, target)
        low, high = stats.ert_interval(attempts, key)
        points.append((dimension, ert / dimension, low / dimension,
                       high / dimension if math.isfinite(high) else ert / dimension))
    return points


def draw_ert_dimension(manifest, results, targets):
    groups = pooled_table.grouped_runs(manifest, results, adapters.of(manifest))
    functions = list(dict.fromkeys(f for _, f, _ in groups)) or ["none"]
    algorithms = list(dict.fromkeys(a for a, _, _ in groups))
    colours = _colours(algorithms)
    columns, rows, size = convergence_panels.layout(len(functions))
    fig, axes = plt.subplots(rows, columns, figsize=size, dpi=plotlayout.DPI, squeeze=False)
    shown = {}
    for ax, function in zip(axes.flat, functions):
        target = hardest_reached(groups, function, targets)
        for algorithm in algorithms:
            points = ert_points(groups, algorithm, function, target) if target else []
            if not points:
                continue
            xs, ys, lows, highs = zip(*points)
            colour, style = colours[algorithm]
            shown[algorithm] = ax.errorbar(xs, ys, yerr=[[y - lo for y, lo in zip(ys, lows)],
                                                         [hi - y for y, hi in zip(ys, highs)]],
                                           color=colour, linestyle=style, marker="o",
                                           markersize=3, capsize=2, label=algorithm)
        ax.set_xscale("log")
        ax.set_yscale("log")
        ax.set_title("%s, target %s" % (function, fixed_target.format_target(target))
                     if target else "%s: no target reached" % function, fontsize="small")
        ax.tick_params(labelsize="x-small")
        ax.grid(True, alpha=0.3)
    for ax in list(axes.flat)[len(functions):]:
        ax.set_visible(False)
    fig.supxlabel("dimension (log scale)", fontsize="small")
    fig.supylabel("ERT / n, bars 10th to 90th percentile", fontsize="small")
    if shown:
        fig.legend(list(shown.values()), list(shown), loc="upper right", fontsize="small")
    fig.tight_layout(rect=(0, 0, 1 - convergence_panels.LEGEND_INCHES / size[0], 1))
    return fig


def draw_ecdf_groups(manifest, results, targets):
    adapter = adapters.of(manifest)
    suite = manifest["base"].get("suite", "project")
    dims = suite_plots.grid_values(manifest, "dim")
    algorithms = suite_plots.grid_values(manifest, "algorithm")
    colours = _colours(algorithms)
    scale = min(1.0, convergence_panels.MAX_INCHES / (len(dims) * 2.2 + 0.6))
    fig, axes = plt.subplots(len(dims), len(GROUPS), figsize=(len(GROUPS) * 2.8 * scale + 1.8,
                                                              len(dims) * 2.2 * scale + 0.6),
                             dpi=plotlayout.DPI, squeeze=False, sharey=True)
    shown = {}
    for row, dim in zip(axes, dims):
        for ax, (group, numbers) in zip(row, GROUPS):
            if not any(suite_functions.number(suite, f) in numbers
                       for f in suite_plots.grid_values(manifest, "function")):
                ax.text(0.5, 0.5, "no function of the group", transform=ax.transAxes,
                        ha="center", fontsize="x-small")
            for algorithm in algorithms:
                runs = [fixed_target.Run(adapter.run_trace(v, r), adapter.run_budget(v, r))
                        for _, v, r in results if r.status == "ok"
                        and (v["algorithm"], adapter.dimension(v)) == (algorithm, dim)
                        and suite_functions.number(suite, v["function"]) in numbers]
                if not runs or not targets:
                    continue
                colour, style = colours[algorithm]
                xs, ys = suite_plots.curve(runs, targets, dim)
                shown[algorithm] = ax.step(xs, ys, where="post", color=colour,
                                           linestyle=style, label=algorithm)[0]
            ax.set_xscale("log")
            ax.set_ylim(-0.02, 1.02)
            ax.set_title("%s, n = %d" % (group, dim), fontsize="small")
            ax.tick_params(labelsize="x-small")
            ax.grid(True, alpha=0.3)
    fig.supxlabel("evaluations / n (log scale)", fontsize="small")
    fig.supylabel("fraction of (run, target) pairs", fontsize="small")
    if shown:
        fig.legend(list(shown.values()), list(shown), loc="upper right", fontsize="small")
    fig.tight_layout(rect=(0, 0, 1 - 1.8 / fig.get_size_inches()[0], 1))
    return fig


def write(directory, manifest, results, targets):
    import os
    _save(draw_ert_dimension(manifest, results, targets),
          os.path.join(directory, "ert_dimension.png"))
    if adapters.of(manifest).ECDF_PANELS == "dimension":
        _save(draw_ecdf_groups(manifest, results, targets),
              os.path.join(directory, "ecdf_groups.png"))
