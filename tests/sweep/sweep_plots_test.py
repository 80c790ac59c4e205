#!/usr/bin/python3
"""The sweep's pictures at any size: a distinct colour and line style per
configuration, the legend beside the axes, labels that do not overlap, a
figure that grows with the sweep, footnotes wrapped within the figure."""
import itertools
import os
import struct
import unittest

import sweep_support as support
from sweeplib import output, plots, plotstyle, targets

import matplotlib.colors
import matplotlib.pyplot as plt

SEEDS = 3
GENERATIONS = (1, 50, 100, 150, 200)


def progress_of(rate):
    """Progress lines of a run whose best falls by 10^-rate per generation."""
    return [(str(g), "%.6e" % (10.0 * 10.0 ** (-rate * g)), str(g)) for g in GENERATIONS]


def sweep_of(grid):
    """A manifest and completed runs for the cross product of grid, a list
    of (field, values), the first varying slowest, as the sweep builds it."""
    names = [field for field, _ in grid]
    configs, results = [], []
    for index, combination in enumerate(itertools.product(*(v for _, v in grid))):
        values = dict(zip(names, combination))
        config_id = "_".join("%s-%s" % item for item in values.items())
        configs.append({"id": config_id, "values": values})
        fields = dict({"Landa": 40, "n_gen_ee": 200}, **values)
        for seed in range(SEEDS):
            progress = progress_of(0.05 + 0.01 * index + 0.002 * seed)
            result = output.RunResult("ok", progress, progress[-1][1], progress[-1][0])
            results.append(({"config": config_id}, fields, result))
    manifest = {"configs": configs, "grid": [{"field": f, "values": v} for f, v in grid]}
    return manifest, results, names


def runs_of(results):
    """The fixed-target runs of each config, as the report hands them over."""
    def of(config_id):
        return [targets.Run([(int(g) * v["Landa"], float(b)) for g, b, _ in r.progress],
                            v["n_gen_ee"] * v["Landa"])
                for run, v, r in results if run["config"] == config_id]
    return of


def one_field(count):
    return [("Landa", [10 * (i + 1) for i in range(count)])]


MU_BY_LANDA = [("Mu", [5, 10, 15]), ("Landa", [30, 40, 60, 80, 100, 150])]   # 18


def drawings(grid):
    """The convergence plot and the ECDF of grid's sweep, as figures."""
    manifest, results, fields = sweep_of(grid)
    return [("convergence", plots.draw_convergence(manifest, results, fields)),
            ("ecdf", plots.draw_ecdf(manifest, runs_of(results), fields, [1e-3, 1e-9]))]


def curves(ax):
    """The lines that carry a label: one per configuration."""
    return [line for line in ax.get_lines() if not line.get_label().startswith("_")]


def style_of(line):
    return matplotlib.colors.to_hex(line.get_color()), line.get_linestyle()


def dash_pattern(line):
    """The dashes drawn: every dash pattern is "--" to get_linestyle()."""
    return line._unscaled_dash_pattern


def legend_handles(legend):
    return getattr(legend, "legend_handles", None) or legend.legendHandles   # 3.7 renamed it


def pixels(fig, artist):
    fig.canvas.draw()
    return artist.get_window_extent(fig.canvas.get_renderer())


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", head[16:24])


class ManyCurvesTest(unittest.TestCase):
    def tearDown(self):
        plt.close("all")

    def test_every_configuration_has_its_own_colour_and_line_style(self):
        for grid in (MU_BY_LANDA, one_field(18), one_field(45)):
            for name, fig in drawings(grid):
                with self.subTest(plot=name, configs=len(sweep_of(grid)[0]["configs"])):
                    lines = curves(fig.axes[0])
                    self.assertEqual(len(lines), len(sweep_of(grid)[0]["configs"]))
                    pairs = [style_of(line) for line in lines]
                    dashes = [dash_pattern(line) for line in lines]
                    self.assertEqual(len(set(zip(pairs, dashes))), len(lines))

    def test_in_a_grid_the_colour_follows_one_field_and_the_style_the_others(self):
        # (grid, the field the colours follow, the styles seen)
        table = [(MU_BY_LANDA, "Landa", {"-", "--", ":"}),
                 (MU_BY_LANDA + [("n_gen_ee", [300])], "Landa", {"-", "--", ":"}),
                 ([("Landa", [30, 60]), ("Mu", [5, 10, 15]), ("n_x", [5, 10])], "Mu",
                  {"-", "--", ":", "-."})]
        for grid, by_colour, styles in table:
            manifest, results, fields = sweep_of(grid)
            fig = plots.draw_convergence(manifest, results, fields)
            seen = [(config["values"], style_of(line))
                    for config, line in zip(manifest["configs"], curves(fig.axes[0]))]
            with self.subTest(grid=[f for f, _ in grid]):
                self.assertEqual(len(seen), len(manifest["configs"]))
                for (values, (colour, style)), (other, (colour2, style2)) in \
                        itertools.combinations(seen, 2):
                    same_colour = values[by_colour] == other[by_colour]
                    rest = [f for f in fields if f != by_colour]
                    same_rest = all(values[f] == other[f] for f in rest)
                    self.assertEqual(colour == colour2, same_colour, (values, other))
                    self.assertEqual(style == style2, same_rest, (values, other))
                self.assertEqual({s for _, (_, s) in seen}, styles)
            plt.close(fig)

    def test_the_legend_lies_beside_the_axes_within_the_figure(self):
        for grid in (MU_BY_LANDA, one_field(45)):
            for name, fig in drawings(grid):
                with self.subTest(plot=name, grid=grid[0][0]):
                    ax = fig.axes[0]
                    legend, axes = pixels(fig, ax.get_legend()), pixels(fig, ax)
                    self.assertGreater(legend.x0, axes.x1)
                    self.assertLessEqual(legend.x1, fig.bbox.x1)
                    self.assertGreaterEqual(legend.y0, 0)
                    self.assertLessEqual(legend.y1, fig.bbox.y1)
                    shown = [style_of(h) for h in legend_handles(ax.get_legend())]
                    self.assertEqual(shown, [style_of(line) for line in curves(ax)])

    def test_up_to_eight_the_legend_stays_inside_as_before(self):
        for name, fig in drawings(one_field(8)):
            with self.subTest(plot=name):
                ax = fig.axes[0]
                legend, axes = pixels(fig, ax.get_legend()), pixels(fig, ax)
                self.assertTrue(axes.x0 <= legend.x0 and legend.x1 <= axes.x1)
                self.assertEqual(tuple(fig.get_size_inches()), plots.SIZE)
                self.assertEqual({s for _, s in map(style_of, curves(ax))}, {"-"})


class StylePairsTest(unittest.TestCase):
    def test_pairs_are_distinct_at_any_count(self):
        for count in (1, 8, 10, 11, 40, 41, 110, 111, 500):
            configs = [{"values": {"Landa": i}} for i in range(count)]
            with self.subTest(count=count):
                pairs = plotstyle.pairs_for(configs, ["Landa"])
                self.assertEqual(len(pairs), count)
                self.assertEqual(len(set(pairs)), count)

    def test_a_grid_too_wide_for_the_colours_takes_them_in_turn(self):
        grid = [("Mu", [5, 10]), ("Landa", list(range(30, 30 + 12 * 5, 5)))]   # 12 Landa
        manifest, _, fields = sweep_of(grid)
        pairs = plotstyle.pairs_for(manifest["configs"], fields)
        self.assertEqual(len(set(pairs)), 24)
        self.assertEqual(pairs[10], (plotstyle.COLOURS[0], "--"))


class FinalLabelsTest(unittest.TestCase):
    def tearDown(self):
        plt.close("all")

    def test_tick_labels_do_not_overlap(self):
        for grid in (one_field(8), [("Mu", [5, 10]), ("Landa", [35, 60, 100, 150])],
                     MU_BY_LANDA, one_field(40), one_field(150)):
            manifest, results, fields = sweep_of(grid)
            fig = plots.draw_final_boxes(manifest, results, fields)
            with self.subTest(configs=len(manifest["configs"]), fields=fields):
                fig.canvas.draw()
                renderer = fig.canvas.get_renderer()
                labels = fig.axes[0].get_xticklabels()
                self.assertEqual(len(labels), len(manifest["configs"]))
                boxes = sorted((t.get_window_extent(renderer) for t in labels),
                               key=lambda b: b.x0)
                for left, right in zip(boxes, boxes[1:]):
                    self.assertLess(left.x1, right.x0)
                self.assertGreaterEqual(boxes[0].x0, 0)
                self.assertLessEqual(boxes[-1].x1, fig.bbox.x1)
                self.assertGreaterEqual(min(b.y0 for b in boxes), 0)

    def test_labels_stack_one_field_per_line_while_they_fit(self):
        manifest, results, fields = sweep_of([("Mu", [5, 10]), ("Landa", [35, 60, 100, 150])])
        fig = plots.draw_final_boxes(manifest, results, fields)
        labels = fig.axes[0].get_xticklabels()
        self.assertEqual(labels[0].get_text(), "Mu=5\nLanda=35\n(3 runs)")
        self.assertEqual(labels[0].get_rotation(), 0)
        self.assertEqual(tuple(fig.get_size_inches()), plots.SIZE)


class FigureGrowsTest(unittest.TestCase):
    def test_each_picture_grows_with_the_number_of_configurations(self):
        work = support.work_dir("plot_sizes")
        sizes = {}
        for count in (3, 8, 18, 40, 80):
            manifest, results, fields = sweep_of(one_field(count))
            directory = os.path.join(work, str(count))
            os.makedirs(directory)
            plots.write(directory, manifest, results, fields, runs_of=runs_of(results),
                        targets=[1e-3, 1e-9])
            for name in ("convergence", "ecdf", "final"):
                sizes.setdefault(name, []).append(
                    png_size(os.path.join(directory, name + ".png")))
        for name, by_count in sizes.items():
            with self.subTest(picture=name, sizes=by_count):
                self.assertEqual(by_count[:2], [(800, 500)] * 2)
                areas = [w * h for w, h in by_count]
                self.assertEqual(areas, sorted(areas))
                self.assertGreater(areas[2], areas[1])
                self.assertGreater(areas[4], areas[3])


class FootnoteTest(unittest.TestCase):
    def tearDown(self):
        plt.close("all")

    def test_a_long_footnote_wraps_within_the_figure_below_the_axes(self):
        manifest, results, fields = sweep_of(MU_BY_LANDA + [("n_x", [10, 30])])   # 36
        kept = {c["id"] for c in manifest["configs"][:2]}
        fig = plots.draw_final_boxes(manifest, [r for r in results if r[0]["config"] in kept],
                                     fields)
        note = fig.texts[-1]
        lines = note.get_text().split("\n")
        self.assertGreater(len(lines), 2)
        self.assertTrue(lines[0].startswith("no completed run: Mu=5, Landa=40, n_x=10;"))
        self.assertTrue(lines[-1].endswith("Mu=15, Landa=150, n_x=30"))
        self.assertEqual(" ".join(lines).count(";"), 33)   # 34 configurations left out
        box = pixels(fig, note)
        self.assertGreaterEqual(box.x0, 0)
        self.assertLessEqual(box.x1, fig.bbox.x1)
        self.assertGreaterEqual(box.y0, 0)
        axes = fig.axes[0].get_tightbbox(fig.canvas.get_renderer())   # with its labels
        self.assertGreater(axes.y0, box.y1)

    def test_a_short_footnote_stays_on_one_line(self):
        manifest, results, fields = sweep_of(one_field(3))
        fig = plots.draw_final_boxes(manifest, results[SEEDS:], fields)
        self.assertEqual(fig.texts[-1].get_text(), "no completed run: Landa=10")


def suite_sweep_of(functions, dims, algorithms):
    """A run-cmaes manifest and one completed run per configuration."""
    configs, results = [], []
    for a in algorithms:
        for f in functions:
            for d in dims:
                cid = "%s_%s_d%d_i1" % (a, f, d)
                values = {"algorithm": a, "function": f, "dim": d, "instance": 1}
                configs.append({"id": cid, "values": values})
                result = output.RunResult("ok", [("1", "10", "1"), ("40", "0.1", "1")])
                result.spent = "100"
                results.append(({"config": cid}, dict(values), result))
    grid = [("algorithm", algorithms), ("function", functions), ("dim", dims),
            ("instance", [1])]
    return {"kind": "cmaes_run", "configs": configs,
            "grid": [{"field": f, "values": v} for f, v in grid]}, results


class ConvergencePanelsTest(unittest.TestCase):
    def tearDown(self):
        plt.close("all")

    def test_a_panel_per_function_and_dimension_within_a_bounded_figure(self):
        functions = ["f%d" % k for k in range(25)]
        manifest, results = suite_sweep_of(functions, [2, 5, 10, 20],
                                           ["project", "pagmo", "deap"])
        fig = plots.draw_convergence(manifest, results, ["algorithm", "function", "dim",
                                                         "instance"])
        panels = [ax for ax in fig.axes if ax.get_visible()]
        self.assertEqual(len(panels), 100)
        self.assertEqual({len(curves(ax)) for ax in panels}, {3})
        self.assertEqual(panels[0].get_title(), "f0, n = 2")
        self.assertEqual({(ax.get_xscale(), ax.get_yscale()) for ax in panels}, {("log", "log")})
        width, height = fig.get_size_inches() * fig.dpi
        self.assertLessEqual(max(width, height), 2400)
        legends = fig.legends
        self.assertEqual(len(legends), 1)   # one legend, each algorithm named once
        self.assertEqual([t.get_text() for t in legends[0].get_texts()],
                         ["project", "pagmo", "deap"])



class PooledPicturesTest(unittest.TestCase):
    def tearDown(self):
        plt.close("all")

    def test_ert_over_dimension_per_function(self):
        """Every run reaches 0.1 at evaluation 40 (and spends 100): the ERT
        is 40 in every dimension, so ERT / n is 40 / n."""
        from sweeplib import pooled_plots
        manifest, results = suite_sweep_of(["sphere", "rastrigin"], [2, 5, 10, 20],
                                           ["project", "deap"])
        fig = pooled_plots.draw_ert_dimension(manifest, results, [1.0, 0.1, 1e-8])
        panels = [ax for ax in fig.axes if ax.get_visible()]
        self.assertEqual([ax.get_title() for ax in panels],
                         ["sphere, target 0.1", "rastrigin, target 0.1"])
        for ax in panels:
            bars = ax.containers   # one errorbar per algorithm: its line and its bars
            self.assertEqual([c.get_label() for c in bars], ["project", "deap"])
            lines = [c.lines[0] for c in bars]
            for line in lines:
                self.assertEqual(list(line.get_xdata()), [2, 5, 10, 20])
                self.assertEqual(list(line.get_ydata()), [20.0, 8.0, 4.0, 2.0])

    def test_ecdf_groups_a_row_per_dimension(self):
        from sweeplib import pooled_plots
        manifest, results = suite_sweep_of(["sphere", "rastrigin_rotated", "ackley"], [2, 5],
                                           ["project"])
        manifest["base"] = {}
        fig = pooled_plots.draw_ecdf_groups(manifest, results, [1.0, 0.1])
        titles = [ax.get_title() for ax in fig.axes]
        self.assertEqual(titles[:6], ["separable, n = 2", "moderate, n = 2",
                                      "ill-conditioned, n = 2", "multimodal, n = 2",
                                      "weakly structured, n = 2", "all, n = 2"])
        self.assertEqual(len(titles), 12)
        drawn = [len(curves(ax)) for ax in fig.axes[:6]]
        self.assertEqual(drawn, [1, 0, 0, 1, 0, 1])   # Ackley's is in "all" only
        # In "all", half the (run, target) pairs are reached: 0.1 at 40.
        self.assertEqual(curves(fig.axes[5])[0].get_ydata()[-1], 1.0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
