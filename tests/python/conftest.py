import os
import sys

# The scenario helpers sit beside the tests.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
