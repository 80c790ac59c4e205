"""The pictures of a sweep: convergence curves, final fitness boxes, the runtime ECDF."""
import bisect
import os

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402  (after choosing the file backend)

from . import adapters, files, plotlayout, plotstyle, stats  # noqa: E402
from . import targets as fixed_target  # noqa: E402

SIZE, DPI = plotlayout.SIZE, plotlayout.DPI
# Fitness 0 cannot be shown on a log axis; it is drawn at this floor.
LOG_FLOOR = 1e-300


def config_label(config, fields, joint=", "):
    if not fields:
        return "all runs"
    return joint.join("%s=%s" % (f, config["values"][f]) for f in fields)


def _save(fig, path):
    files.replace_with(path, lambda f: fig.savefig(f, format="png"), binary=True)
    plt.close(fig)


def _band_alpha(count):
    """Interquartile bands fainter as they grow many, so that they do not
    bury each other."""
    return 0.25 if count <= plotlayout.MANY else max(0.06, 2.0 / count)


def _legend(fig, ax, count, **inside):
    """Inside the axes as it always was for a few curves, beside them for many."""
    if count > plotlayout.MANY:
        plotlayout.legend_beside(fig, ax, count)
    else:
        ax.legend(fontsize="small", **inside)
        fig.tight_layout()


# The x axis of the convergence plot: evaluations (the budget spent, which
# compares configurations with different Landa fairly), or generations.
X_AXES = ("evaluations", "generation")


def _last_at(points, position):
    """The best so far of a run's (position, best) points at a position:
    its last point there or before; after its end, its last value."""
    index = bisect.bisect_right([p for p, _ in points], position)
    return points[index - 1][1]


def _curves(results, wanted, x, adapter):
    """[(x position, best-so-far values)] over the completed runs of a
    config id (or a collection of them). Each run counts at every position
    from the first at which all of them have a value, with its last value
    carried forward once it has stopped: the same runs at every position,
    each never rising, so neither do their median and quartiles."""
    ids = {wanted} if isinstance(wanted, str) else set(wanted)
    traces = [adapter.curve_points(values, result, x) for run, values, result in results
              if run["config"] in ids and result.status == "ok"]
    traces = [points for points in traces if points]
    if not traces:
        return []
    start = max(points[0][0] for points in traces)
    positions = sorted({p for points in traces for p, _ in points if p >= start})
    return [(position, [max(_last_at(points, position), LOG_FLOOR) for points in traces])
            for position in positions]


def draw_convergence(manifest, results, fields, x="evaluations"):
    adapter = adapters.of(manifest)
    if adapter.PANEL_FIELDS:
        from . import convergence_panels
        return convergence_panels.draw(manifest, results, x, adapter,
                                       lambda ids: _curves(results, ids, x, adapter))
    fig, ax = plt.subplots(figsize=SIZE, dpi=DPI)
    drawn = [(c, _curves(results, c["id"], x, adapter)) for c in manifest["configs"]]
    drawn = [(c, curve) for c, curve in drawn if curve]
    styles = plotstyle.pairs_for([c for c, _ in drawn], fields)
    for (config, curve), (colour, style) in zip(drawn, styles):
        positions = [p for p, _ in curve]
        summaries = [stats.summarise(v) for _, v in curve]
        runs = max(len(v) for _, v in curve)
        ax.plot(positions, [s["median"] for s in summaries], color=colour, linestyle=style,
                label="%s (%d runs)" % (config_label(config, fields), runs))
        ax.fill_between(positions, [s["q1"] for s in summaries],
                        [s["q3"] for s in summaries], color=colour,
                        alpha=_band_alpha(len(drawn)), linewidth=0)
    ax.set_yscale("log")
    ax.set_xscale("log")
    ax.set_xlabel("evaluations (log scale)" if x == "evaluations" else "generation (log scale)")
    ax.set_ylabel("best fitness so far (log scale)")
    ax.set_title("Convergence: median and interquartile band over seeds")
    ax.grid(True, which="major", alpha=0.3)
    if drawn:
        _legend(fig, ax, len(drawn))
    else:
        ax.text(0.5, 0.5, "no completed runs", transform=ax.transAxes, ha="center")
        fig.tight_layout()
    return fig


def convergence(path, manifest, results, fields, x="evaluations"):
    _save(draw_convergence(manifest, results, fields, x), path)


def draw_final_boxes(manifest, results, fields):
    data, stacked, flat, left_out = [], [], [], []
    for config in manifest["configs"]:
        finals = [max(float(r.best), LOG_FLOOR) for run, _, r in results
                  if run["config"] == config["id"] and r.status == "ok"]
        if finals:
            data.append(finals)
            stacked.append("%s\n(%d runs)" % (config_label(config, fields, "\n"), len(finals)))
            flat.append("%s (%d runs)" % (config_label(config, fields), len(finals)))
        else:
            left_out.append(config_label(config, fields))
    fig, ax = plt.subplots(figsize=(plotlayout.width_for_boxes(len(data)), SIZE[1]), dpi=DPI)
    ax.set_xlabel("configuration")
    ax.set_ylabel("final best fitness (log scale)")
    ax.set_title("Final best fitness per configuration")
    ax.grid(True, axis="y", alpha=0.3)
    if data:
        ax.boxplot(data, showfliers=False)
        for position, finals in enumerate(data, start=1):   # every run, over its box
            ax.plot([position] * len(finals), finals, "o", color="black", alpha=0.4,
                    markersize=3)
        ax.set_yscale("log")
        plotlayout.fit_category_labels(fig, ax, stacked, flat)
    else:
        ax.text(0.5, 0.5, "no completed runs", transform=ax.transAxes, ha="center")
        fig.tight_layout()
    if left_out:
        plotlayout.footnote(fig, "no completed run: " + "; ".join(left_out))
    return fig


def final_boxes(path, manifest, results, fields):
    _save(draw_final_boxes(manifest, results, fields), path)


def draw_ecdf(manifest, runs_of, fields, targets):
    """Per configuration, the fraction of (run, target) pairs reached
    against evaluations: the fixed-target view of IOHprofiler and COCO."""
    fig, ax = plt.subplots(figsize=SIZE, dpi=DPI)
    drawn = [(c, runs_of(c["id"])) for c in manifest["configs"]]
    drawn = [(c, runs) for c, runs in drawn if runs and targets]
    styles = plotstyle.pairs_for([c for c, _ in drawn], fields)
    for (config, runs), (colour, style) in zip(drawn, styles):
        steps = fixed_target.ecdf(runs, targets)
        budget = max(run.budget for run in runs)
        xs = [1] + [t for t, _ in steps] + [budget]
        ys = [0.0] + [f for _, f in steps] + [steps[-1][1] if steps else 0.0]
        ax.step(xs, ys, where="post", color=colour, linestyle=style,
                label="%s (%d runs)" % (config_label(config, fields), len(runs)))
    ax.set_xscale("log")
    ax.set_ylim(-0.02, 1.02)
    ax.set_xlabel("evaluations (log scale)")
    ax.set_ylabel("fraction of (run, target) pairs reached")
    ax.set_title("Runtime ECDF over %d targets" % len(targets))
    ax.grid(True, alpha=0.3)
    if drawn:
        _legend(fig, ax, len(drawn), loc="upper left")
    else:
        ax.text(0.5, 0.5, "no completed runs", transform=ax.transAxes, ha="center")
        fig.tight_layout()
    return fig


def ecdf(path, manifest, runs_of, fields, targets):
    _save(draw_ecdf(manifest, runs_of, fields, targets), path)


def write(directory, manifest, results, fields, x="evaluations", runs_of=None, targets=()):
    convergence(os.path.join(directory, "convergence.png"), manifest, results, fields, x)
    adapter = adapters.of(manifest)
    if runs_of is not None and adapter.ECDF_PANELS == "dimension":
        from . import suite_plots
        suite_plots.ecdf(os.path.join(directory, "ecdf.png"), manifest, results, targets,
                         adapter)
    elif runs_of is not None:
        ecdf(os.path.join(directory, "ecdf.png"), manifest, runs_of, fields, targets)
    final_boxes(os.path.join(directory, "final.png"), manifest, results, fields)
