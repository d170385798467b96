#!/usr/bin/env python3
"""Writes tests/data/fixed_cases.txt: random fixed-point operations with the
results that Python's decimal module gives for them.

The fixed-point test reads the committed file, so the build never needs
Python; run this again only to change the cases:

    python3 tests/tools/gen_fixed_cases.py > tests/data/fixed_cases.txt

Each line holds tab-separated fields; the last one is the expected result:
"value scale", "text", or "error:<kind>" (overflow, scale, rounding, fail).

    add      Lv Ls Rv Rs                     result
    mul      Lv Ls Rv Rs scale mode force    result
    div      Lv Ls Rv Rs scale mode          result
    rescale  V S newScale mode               result
    parse    settings text                   result
    format   settings V S thousands decimals text

Operands are drawn where the two sides mean the same thing: the right
operand of a product or quotient keeps at most 18 digits (a 19th is given up
by design), and a forced product that lost left digits is not padded.
"""

import decimal
import random
import sys
from decimal import Decimal

INT64_MIN = -(2**63)
INT64_MAX = 2**63 - 1
LIMIT1 = INT64_MAX // 10  # 922337203685477580

MODES = {
    "rmNone": None,
    "rmCeiling": decimal.ROUND_CEILING,
    "rmDown": decimal.ROUND_DOWN,
    "rmFloor": decimal.ROUND_FLOOR,
    "rmUp": decimal.ROUND_UP,
    "rmHalfDown": decimal.ROUND_HALF_DOWN,
    "rmHalfEven": decimal.ROUND_HALF_EVEN,
    "rmHalfUp": decimal.ROUND_HALF_UP,
}

CTX = decimal.Context(prec=400, Emin=-99999, Emax=99999, traps=[])
decimal.setcontext(CTX)


class Failure(Exception):
    pass


def number(v, s):
    return Decimal(v).scaleb(-s)


def in_range(v):
    return INT64_MIN <= v <= INT64_MAX


def quantized(x, scale, mode):
    """x rounded to scale places: (mantissa, inexact)."""
    unit = Decimal(1).scaleb(-scale)
    q = x.quantize(unit, rounding=MODES[mode] or decimal.ROUND_DOWN)
    if MODES[mode] is None and q != x:
        raise Failure("rounding")
    return int(q.scaleb(scale))


def result(v, s):
    if not in_range(v):
        raise Failure("overflow")
    return f"{v} {s}"


def mantissa(rng, max_digits=19):
    digits = rng.randint(1, max_digits)
    v = rng.randint(10 ** (digits - 1), 10**digits - 1) if digits > 1 else rng.randint(0, 9)
    v = min(v, INT64_MAX)
    return -v if rng.random() < 0.4 else v


def scale(rng, low=-4, high=12):
    return rng.randint(low, high)


def normalize(v, s, min_scale):
    if v == 0:
        return 0, min_scale
    while v % 10 == 0 and s > min_scale:
        v //= 10
        s -= 1
    return v, s


def add_case(lv, ls, rv, rs):
    if ls == rs:
        return result(lv + rv, ls)
    hv, hs, ov, os_ = (lv, ls, rv, rs) if ls > rs else (rv, rs, lv, ls)
    nv, ns = normalize(hv, hs, os_)
    k = ns - os_
    if k > 18:
        raise Failure("scale")
    if not in_range(ov * 10**k):
        raise Failure("overflow")
    exact = number(lv, ls) + number(rv, rs)
    return result(int(exact.scaleb(ns)), ns)


def mul_case(lv, ls, rv, rs, s, mode, force):
    if lv == 0 or rv == 0:
        return f"0 {s}"
    limit = INT64_MAX // abs(rv)
    n, k = abs(lv), 0
    while n > limit:
        n //= 10
        k += 1
    pscale = ls - k + rs
    t = pscale - s
    exact = number(lv, ls) * number(rv, rs)
    if t < 0 and not force:
        return result(quantized(exact, pscale, mode), pscale)
    if k > 0 and not 0 <= t <= 18:
        # The product at the operands' own scale, with its errors, comes
        # before the check of the target scale; a target with no more places
        # is rounded from the exact product alone.
        result(quantized(exact, pscale, mode), pscale)
    if abs(t) > 18:
        raise Failure("scale")
    return result(quantized(exact, s, mode), s)


def div_case(lv, ls, rv, rs, s, mode):
    if lv == 0:
        return f"0 {s}"
    nv, ns = lv, ls
    k = min(s + rs - ns, 18)
    while k > 0 and abs(nv) > INT64_MAX // 10**k:
        k -= 1
    if k > 0:
        nv, ns = nv * 10**k, ns + k
    e = s + rs - ns
    if abs(e) > 18:
        raise Failure("scale")
    if e > 0:
        # The whole part must fit at the target scale before the rest is rounded.
        q = abs(nv) // abs(rv) * (1 if (nv < 0) == (rv < 0) else -1)
        if not in_range(q * 10**e):
            raise Failure("overflow")
    # A quotient cut at 400 digits rounds like the exact one: the cut never
    # reaches the places that decide the rounding here.
    exact = CTX.divide(number(lv, ls), number(rv, rs))
    return result(quantized(exact, s, mode), s)


def rescale_case(v, s, new_scale, mode):
    d = s - new_scale
    if abs(d) > 18:
        raise Failure("scale")
    return result(quantized(number(v, s), new_scale, mode), new_scale)


SETTINGS = {"dot": (".", ","), "comma": (",", ".")}


def parse_case(settings, text):
    dec, thou = SETTINGS[settings]
    body = text[1:] if text[:1] in "+-" else text
    if text == "" or any(c not in "0123456789" + dec + thou for c in body):
        return "error:fail"
    if body.count(dec) > 1 or (dec in body and thou in body.split(dec, 1)[1]):
        return "error:fail"
    plain = body.replace(thou, "").replace(dec, ".")
    if not any(c.isdigit() for c in plain):
        return "0 0"
    t = Decimal(plain).as_tuple()
    v = int("".join(map(str, t.digits)))
    if text[:1] == "-":
        v = -v
    if not in_range(v):
        return "error:fail"
    return f"{v} {-t.exponent}"


def format_case(settings, v, s, thousands, decimals):
    dec, thou = SETTINGS[settings]
    x = number(v, s)
    places = decimals if decimals >= 0 else max(s, 0)
    if 0 <= decimals < s:
        x = x.quantize(Decimal(1).scaleb(-decimals), rounding=decimal.ROUND_HALF_UP)
    text = f"{x:{',' if thousands else ''}.{places}f}"
    text = text.replace(",", "\x00").replace(".", dec).replace("\x00", thou)
    return text if len(text) <= 391 else ""


def emit(out, fields, compute):
    try:
        res = compute()
    except Failure as f:
        res = f"error:{f}"
    out.write("\t".join(str(x) for x in fields + [res]) + "\n")


def main():
    rng = random.Random(20240617)
    out = sys.stdout
    modes = list(MODES)

    for _ in range(1000):
        lv, rv = mantissa(rng), mantissa(rng)
        ls, rs = scale(rng), scale(rng)
        if rng.random() < 0.3:
            rs = ls
        emit(out, ["add", lv, ls, rv, rs], lambda: add_case(lv, ls, rv, rs))

    for _ in range(1200):
        lv = mantissa(rng)
        rv = mantissa(rng, 18)
        while abs(rv) > LIMIT1:
            rv //= 10
        ls, rs = scale(rng, -2, 10), scale(rng, -2, 10)
        s = scale(rng, -2, 12)
        mode = rng.choice(modes)
        force = rng.random() < 0.5
        if lv != 0 and rv != 0:
            k = 0
            n = abs(lv)
            while n > INT64_MAX // abs(rv):
                n //= 10
                k += 1
            if k > 0 and force and ls - k + rs - s < 0:
                continue  # padded after losing digits: not an exact product
        emit(out, ["mul", lv, ls, rv, rs, s, mode, int(force)], lambda: mul_case(lv, ls, rv, rs, s, mode, force))

    for _ in range(1200):
        lv = mantissa(rng)
        rv = mantissa(rng, 18)
        while abs(rv) > LIMIT1:
            rv //= 10
        if rv == 0:
            rv = rng.choice([1, -3, 7])
        ls, rs = scale(rng, -2, 10), scale(rng, -2, 10)
        s = scale(rng, -2, 14)
        mode = rng.choice(modes)
        emit(out, ["div", lv, ls, rv, rs, s, mode], lambda: div_case(lv, ls, rv, rs, s, mode))

    for _ in range(1000):
        v = mantissa(rng)
        s = scale(rng, -5, 20)
        new_scale = scale(rng, -5, 20)
        mode = rng.choice(modes)
        emit(out, ["rescale", v, s, new_scale, mode], lambda: rescale_case(v, s, new_scale, mode))

    alphabet = "0123456789" * 4 + ".,.,-+ e"
    for _ in range(800):
        settings = rng.choice(list(SETTINGS))
        if rng.random() < 0.5:
            v, s = mantissa(rng), scale(rng, 0, 22)
            thousands = rng.random() < 0.5
            text = format_case(settings, v, s, thousands, -1)
            if rng.random() < 0.2:
                text = "+" + text.lstrip("-")
        else:
            text = "".join(rng.choice(alphabet) for _ in range(rng.randint(0, 24)))
            if rng.random() < 0.3:
                text = rng.choice(["-", "+", ""]) + text
        emit(out, ["parse", settings, text], lambda: parse_case(settings, text))

    for _ in range(800):
        settings = rng.choice(list(SETTINGS))
        v = mantissa(rng)
        s = scale(rng, -8, 24) if rng.random() < 0.95 else rng.choice([-372, -380, -389, 395])
        thousands = rng.random() < 0.5
        decimals = rng.choice([-1, -1, 0, 1, 2, 3, 4, 8, rng.randint(0, 30)])
        emit(out, ["format", settings, v, s, int(thousands), decimals],
             lambda: format_case(settings, v, s, thousands, decimals))


if __name__ == "__main__":
    main()
