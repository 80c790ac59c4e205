"""Order statistics of the final fitness values of a configuration."""


def quantile(sorted_values, p):
    """Linear interpolation between the order statistics at (n - 1) * p."""
    if not sorted_values:
        raise ValueError("quantile of no values")
    position = (len(sorted_values) - 1) * p
    below = int(position)
    above = min(below + 1, len(sorted_values) - 1)
    fraction = position - below
    return sorted_values[below] + (sorted_values[above] - sorted_values[below]) * fraction


def summarise(values):
    """median, first and third quartile, best (smallest) and worst; None if empty."""
    if not values:
        return None
    ordered = sorted(values)
    return {
        "median": quantile(ordered, 0.5),
        "q1": quantile(ordered, 0.25),
        "q3": quantile(ordered, 0.75),
        "best": ordered[0],
        "worst": ordered[-1],
    }
