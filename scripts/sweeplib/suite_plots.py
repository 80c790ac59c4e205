"""ecdf.png of a run-cmaes sweep: one panel per dimension, one curve per
algorithm, the fraction of (run, target) pairs reached against evaluations
over the dimension, over every function and instance: the suite's usual
comparison."""
import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402  (after choosing the file backend)

from . import files, plotlayout  # noqa: E402
from . import targets as fixed_target  # noqa: E402

# One colour and line style per algorithm, whichever are swept.
STYLES = {"project": ("tab:blue", "-"), "pagmo": ("tab:orange", "--"),
          "project-ipop": ("tab:cyan", (0, (1, 1))), "project-bipop": ("tab:olive", (0, (4, 2))),
          "deap": ("tab:green", ":"), "cmaes": ("tab:red", "-."),
          "cmaes-ipop": ("tab:purple", (0, (5, 1))), "cmaes-bipop": ("tab:brown", (0, (3, 1, 1, 1)))}


def grid_values(manifest, field):
    return next(g["values"] for g in manifest["grid"] if g["field"] == field)


def runs_by_algorithm_and_dim(results, adapter):
    """{(algorithm, dim): [fixed-target runs]} of the completed runs."""
    grouped = {}
    for run, values, result in results:
        if result.status == "ok":
            grouped.setdefault((values["algorithm"], adapter.dimension(values)), []).append(
                fixed_target.Run(adapter.run_trace(values, result),
                                 adapter.run_budget(values, result)))
    return grouped


def curve(runs, targets, dim):
    """(x, y) of the step curve: x in evaluations / dim, from the first
    evaluation to the largest budget spent."""
    steps = fixed_target.ecdf(runs, targets)
    budget = max(run.budget for run in runs)
    xs = [1] + [t for t, _ in steps] + [budget]
    ys = [0.0] + [f for _, f in steps] + [steps[-1][1] if steps else 0.0]
    return [x / dim for x in xs], ys


def draw_ecdf(manifest, results, targets, adapter):
    dims = grid_values(manifest, "dim")
    grouped = runs_by_algorithm_and_dim(results, adapter)
    fig, axes = plt.subplots(1, len(dims), figsize=(4.2 * len(dims), 3.8), squeeze=False,
                             sharey=True, dpi=plotlayout.DPI)
    for ax, dim in zip(axes[0], dims):
        for algorithm in grid_values(manifest, "algorithm"):
            runs = grouped.get((algorithm, dim))
            if not runs or not targets:
                continue
            colour, style = STYLES[algorithm]
            xs, ys = curve(runs, targets, dim)
            ax.step(xs, ys, where="post", color=colour, linestyle=style,
                    label="%s (%d runs)" % (algorithm, len(runs)))
        ax.set_xscale("log")
        ax.set_xlabel("evaluations / n")
        ax.set_title("n = %d" % dim)
        ax.set_ylim(-0.02, 1.02)
        ax.grid(True, alpha=0.3)
    axes[0][0].set_ylabel("fraction of (run, target) pairs")
    if grouped and targets:
        axes[0][-1].legend(loc="upper left", bbox_to_anchor=(1.02, 1.0), fontsize="small")
    else:
        axes[0][0].text(0.5, 0.5, "no completed runs", transform=axes[0][0].transAxes,
                        ha="center")
    fig.suptitle("%d functions, instances %s, seeds %s; %d targets" % (
        len(grid_values(manifest, "function")), ",".join(map(str, grid_values(manifest,
                                                                              "instance"))),
        ",".join(map(str, manifest["seeds"])), len(targets)), fontsize=10)
    fig.tight_layout()
    return fig


def ecdf(path, manifest, results, targets, adapter):
    fig = draw_ecdf(manifest, results, targets, adapter)
    files.replace_with(path, lambda f: fig.savefig(f, format="png"), binary=True)
    plt.close(fig)
