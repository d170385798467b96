#!/usr/bin/env python3
"""Writes tests/edition/data/unit_values.txt: the value of one unit of a
security quoted in percent of face value, worked out in exact decimals with
halves rounded up, for random figures and both intermediate-rounding
switches. Run once when the arithmetic changes; the tests read the file."""
import random
from decimal import Decimal, ROUND_HALF_UP, getcontext
from pathlib import Path

getcontext().prec = 50
CENT = Decimal("0.01")


def unit_value(price, face, accrued, rate_face, rate_curr, discount, amount, value_rounding, accint_rounding):
    if accint_rounding and amount > 0:
        acc = (amount * accrued / rate_face).quantize(CENT, rounding=ROUND_HALF_UP) / amount
    else:
        acc = accrued / rate_face
    if value_rounding and amount > 0:
        clean = (price * face / 100 * amount).quantize(CENT, rounding=ROUND_HALF_UP) / amount
    else:
        clean = price * face / 100
    return (1 - discount / 100) * ((clean + acc) * rate_face / rate_curr)


def main():
    rnd = random.Random(20261219)
    lines = ["# price face accrued rateface ratecurr discount amount valuerounding accintrounding expected"]
    for _ in range(500):
        price = Decimal(rnd.randint(500000, 1500000)) / 10000
        face = Decimal(rnd.choice(["1000", "500", "100", "1", "250.5"]))
        accrued = Decimal(rnd.randint(0, 500000)) / 10000
        rate_face = Decimal(rnd.choice(["1", "1", "75.5", "90.25", "12.3456"]))
        rate_curr = Decimal(rnd.choice(["1", "1", "75.5", "90.25"]))
        discount = Decimal(rnd.randint(0, 300)) / 10
        amount = Decimal(rnd.choice([0, 1, 3, 7, 10, 333, rnd.randint(1, 100000)]))
        for value_rounding in (0, 1):
            for accint_rounding in (0, 1):
                v = unit_value(price, face, accrued, rate_face, rate_curr, discount, amount, value_rounding,
                               accint_rounding)
                lines.append(f"{price} {face} {accrued} {rate_face} {rate_curr} {discount} {amount} "
                             f"{value_rounding} {accint_rounding} {v:.25E}")
    out = Path(__file__).resolve().parent.parent / "tests" / "edition" / "data" / "unit_values.txt"
    out.write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
