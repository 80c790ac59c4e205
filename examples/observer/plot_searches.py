#!/usr/bin/python3
"""Plots the observer's CSV from observe_search: best fitness, step size
sigma and axis ratio (largest over smallest axis length of the covariance)
against objective calls, log scale, one line per search.

    plot_searches.py SEARCHES.csv PLOT.png
"""
import csv
import sys

import matplotlib

matplotlib.use("Agg")  # files only, no display
import matplotlib.pyplot as plt  # noqa: E402


def read_searches(path):
    """{search: {"evaluations": [...], "best_fitness": [...], ...}} in row order."""
    searches = {}
    with open(path, newline="") as f:
        for row in csv.DictReader(f):
            s = searches.setdefault(int(row["search"]), {
                "evaluations": [], "best_fitness": [], "sigma": [], "axis_ratio": []})
            s["evaluations"].append(int(row["evaluations"]))
            s["best_fitness"].append(float(row["best_fitness"]))
            s["sigma"].append(float(row["sigma"]))
            s["axis_ratio"].append(float(row["max_axis"]) / float(row["min_axis"]))
    return searches


def plot(searches, out):
    panels = [("best_fitness", "best fitness"), ("sigma", "sigma"),
              ("axis_ratio", "axis ratio")]
    fig, axes = plt.subplots(len(panels), 1, sharex=True, figsize=(6.0, 6.4))
    for ax, (key, label) in zip(axes, panels):
        for number, s in sorted(searches.items()):
            ax.plot(s["evaluations"], s[key], linewidth=1.0, label="search %d" % number)
        ax.set_yscale("log")
        ax.set_ylabel(label)
        ax.grid(True, which="major", linewidth=0.4)
    axes[0].legend(fontsize="small", ncol=2)
    axes[0].set_title("CMA-ES local search, 10-D Rosenbrock")
    axes[-1].set_xlabel("objective calls")
    fig.tight_layout()
    fig.savefig(out, dpi=80)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: plot_searches.py SEARCHES.csv PLOT.png\n")
        return 2
    plot(read_searches(argv[1]), argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
