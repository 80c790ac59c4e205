"""Seed sweeps of ee_ml: grids, run directories, engines, tables and plots."""
