#!/usr/bin/env python3
"""Reference of the text that table exports give floating-point and currency
values, written from the rule and independent of the C++ code: round half away
from zero to P significant digits (P bounded to 2..17, 2..19 for currency) and,
in the fixed-point form, to D decimals; the general form when the integer part
has more digits than P; scientific when the exponent E (digits before the
point) is above P or below -3, without "+" or leading zeros.

Run once; the output is committed as tests/data/export_float_cases.txt:
    python3 tests/tools/gen_export_float_cases.py > tests/data/export_float_cases.txt
"""
import random
import struct
from decimal import Decimal, ROUND_HALF_UP, getcontext

getcontext().prec = 2000


def general(d, p):
    if d == 0:
        return "0"
    q = d.quantize(Decimal(1).scaleb(d.adjusted() - p + 1), rounding=ROUND_HALF_UP)
    sign, digits, exp = q.as_tuple()
    s = "".join(map(str, digits)).rstrip("0")
    e = q.adjusted() + 1
    out = "-" if sign else ""
    if e > p or e < -3:
        out += s[0]
        if len(s) > 1:
            out += "." + s[1:]
        return out + "E" + ("-" if e - 1 < 0 else "") + str(abs(e - 1))
    if e <= 0:
        return out + "0." + "0" * (-e) + s
    if len(s) <= e:
        return out + s + "0" * (e - len(s))
    return out + s[:e] + "." + s[e:]


def fixed(d, p, dec):
    if d == 0:
        return "0" + ("." + "0" * dec if dec > 0 else "")
    exp = max(d.adjusted() - p + 1, -dec)
    q = d.quantize(Decimal(1).scaleb(exp), rounding=ROUND_HALF_UP)
    if q == 0:
        return "0" + ("." + "0" * dec if dec > 0 else "")
    if q.adjusted() + 1 > p:
        return general(d, p)
    text = format(abs(q), "f")
    whole, _, frac = text.partition(".")
    out = ("-" if q < 0 else "") + whole
    if dec > 0:
        out += "." + (frac + "0" * dec)[:dec]
    return out


def double_text(x, p, dec):
    p = min(max(p, 2), 17)
    d = Decimal(x)
    return general(d, p) if dec < 0 else fixed(d, p, dec)


def currency_text(scaled, p, dec):
    p = min(max(p, 2), 19)
    return fixed(Decimal(scaled).scaleb(-4), p, dec)


def main():
    rnd = random.Random(20240315)
    values = [1.5e20, 1.5e-5, 0.00123, 0.0, 0.125, 2.5, -2.5, 0.0001, 0.00015, 1e-4, 9.995, 99999.5,
              123456789012345678.0, 1e17, 1e16, 0.5, 1.0, -0.004, 0.006, 1234.5678]
    for _ in range(3000):
        kind = rnd.randrange(4)
        if kind == 0:
            v = rnd.uniform(-1, 1) * 10 ** rnd.randrange(-9, 23)
        elif kind == 1:
            v = round(rnd.uniform(-100000, 100000), rnd.randrange(0, 5))
        elif kind == 2:
            v = struct.unpack("<d", struct.pack("<Q", rnd.getrandbits(64)))[0]
            if v != v or v in (float("inf"), float("-inf")):
                continue
        else:
            v = float(rnd.randrange(-10 ** 9, 10 ** 9)) / 10 ** rnd.randrange(0, 8)
        values.append(v)
    for v in values:
        p = rnd.randrange(0, 21)
        dec = rnd.randrange(-1, 9)
        print("D %s %d %d %s" % (float.hex(v), p, dec, double_text(v, p, dec)))
    for _ in range(1000):
        scaled = rnd.randrange(-2 ** 63, 2 ** 63) >> rnd.randrange(0, 60)
        p = rnd.randrange(0, 22)
        dec = rnd.randrange(0, 7)
        print("C %d %d %d %s" % (scaled, p, dec, currency_text(scaled, p, dec)))


if __name__ == "__main__":
    main()
