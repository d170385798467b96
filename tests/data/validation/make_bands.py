#!/usr/bin/env python3
"""Writes bands.txt: the bands a percent rule allows around its reference
value, worked out independently of the terminal with Python's decimal.

delta = |percent x reference / 100| cut toward zero at the security's
decimals; the band is reference - delta .. reference + delta.
Each line: KIND REFERENCE PERCENT DECIMALS MINIMUM MAXIMUM.
"""
from decimal import Decimal, ROUND_DOWN
from pathlib import Path

CASES = [
    ("WAPRICE", "123.45", "3.3", 2),
    ("LAST", "100", "5", 2),
    ("VALUE", "250.5", "1.25", 2),
    ("PREVWAPRICE", "0.0123", "10", 4),
    ("MKTPRICE", "99.99", "0.33", 2),
    ("EXCHANGEVAL", "1000", "7.77", 0),
    ("BIDOFFER", "101", "2", 2),
    ("WAPRICE", "7.5", "0.01", 3),
    ("ZARELPARAM", "50", "20", 2),
]


def band(reference, percent, decimals):
    ref, pct = Decimal(reference), Decimal(percent)
    quantum = Decimal(1).scaleb(-decimals)
    delta = (abs(pct * ref) / 100).quantize(quantum, rounding=ROUND_DOWN)
    low, high = ref - delta, ref + delta
    return low.quantize(quantum), high.quantize(quantum)


def main():
    lines = ["# kind reference percent decimals minimum maximum (made by make_bands.py)"]
    for kind, reference, percent, decimals in CASES:
        low, high = band(reference, percent, decimals)
        lines.append(f"{kind} {reference} {percent} {decimals} {low} {high}")
    Path(__file__).with_name("bands.txt").write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
