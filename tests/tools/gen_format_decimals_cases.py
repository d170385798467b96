#!/usr/bin/env python3
"""Writes tests/data/format_decimals_cases.txt: random values with the texts
that FormatDecimals must give for them under en-US-like settings ("," groups
thousands, "." separates decimals).

The expected text is Python's decimal ROUND_HALF_UP of each value's shortest
text (repr), quantized to the decimals and grouped by thousands. Values are
drawn as short decimal texts, so their shortest text is the drawn text and
halves occur often; at most 16 significant digits are shown, so whole
digits and decimals together stay within that. A result whose digits are all
zero carries no sign: the terminal never shows "-0.00".

The number test reads the committed file, so the build never needs Python:

    python3 tests/tools/gen_format_decimals_cases.py > tests/data/format_decimals_cases.txt

Each line: decimals, the value's shortest text and the expected text, tab-separated.
"""

import random
import sys
from decimal import ROUND_HALF_UP, Decimal

COUNT = 100000


def expected(value_text, decimals):
    q = Decimal(value_text).quantize(Decimal(1).scaleb(-decimals), rounding=ROUND_HALF_UP)
    text = "{:,.{}f}".format(q, decimals)
    if text.startswith("-") and not any(c in "123456789" for c in text):
        text = text[1:]
    return text


def main():
    rnd = random.Random(20261217)
    out = sys.stdout
    for _ in range(COUNT):
        decimals = rnd.randint(0, 6)
        int_digits = rnd.randint(0, 16 - decimals)
        extra = rnd.randint(0, 3)
        frac_digits = decimals + extra
        if int_digits + frac_digits > 15:
            frac_digits = max(0, 15 - int_digits)
        int_part = str(rnd.randint(10 ** (int_digits - 1), 10 ** int_digits - 1)) if int_digits else "0"
        frac_part = "".join(rnd.choice("0123456789") for _ in range(frac_digits))
        if frac_part and rnd.random() < 0.3:
            frac_part = frac_part[:-1] + "5"  # a half at the last place
        text = int_part + ("." + frac_part if frac_part else "")
        if rnd.random() < 0.5:
            text = "-" + text
        value = float(text)
        shortest = repr(value)
        out.write("%d\t%s\t%s\n" % (decimals, shortest, expected(shortest, decimals)))


if __name__ == "__main__":
    main()
