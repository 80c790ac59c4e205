"""The suites' functions by number: the project's own 25 (cmaes_run
--help lists them in this order) and COCO's bbob suite, its first 24 under
the same names, with the names IOHexperimenter gives them."""

PROJECT = ["sphere", "ellipsoid", "rastrigin", "buche_rastrigin", "linear_slope",
           "attractive_sector", "step_ellipsoid", "rosenbrock", "rosenbrock_rotated",
           "ellipsoid_rotated", "discus", "bent_cigar", "sharp_ridge", "different_powers",
           "rastrigin_rotated", "weierstrass", "schaffers", "schaffers_ill",
           "griewank_rosenbrock", "schwefel", "gallagher_101", "gallagher_21", "katsuura",
           "lunacek", "ackley"]
BBOB = PROJECT[:24]

# IOHexperimenter's names of bbob's f1 to f24.
IOH_BBOB_NAMES = ["Sphere", "Ellipsoid", "Rastrigin", "BuecheRastrigin", "LinearSlope",
                  "AttractiveSector", "StepEllipsoid", "Rosenbrock", "RosenbrockRotated",
                  "EllipsoidRotated", "Discus", "BentCigar", "SharpRidge", "DifferentPowers",
                  "RastriginRotated", "Weierstrass", "Schaffers10", "Schaffers1000",
                  "GriewankRosenBrock", "Schwefel", "Gallagher101", "Gallagher21", "Katsuura",
                  "LunacekBiRastrigin"]


def number(suite, name):
    """The function's number in its suite, from 1."""
    return (BBOB if suite == "bbob" else PROJECT).index(name) + 1


def ioh_name(suite, name):
    return IOH_BBOB_NAMES[BBOB.index(name)] if suite == "bbob" else name
