#!/usr/bin/env python3
"""Writes tests/edition/data/order_amounts_expected.txt: the amount and the
values of both legs of random what-if orders of every REPO kind, worked out in
exact decimals: the discount implied by an entered quantity and value (to the
security's decimals + 2, halves toward zero, then for a CCP REPO to its price
step), whole lots for an entered value (away from zero for external and basket
REPO and when asked, else truncated), the first leg to hundredths with halves
away from zero and the second leg grown at the REPO rate over the year
fraction from the trade date. The collateral of an external or basket REPO is
worth its market price less the discount, that of a CCP REPO its central rate
less the discount at the security's decimals; an ordinary order is one leg at
its price. Run once when the arithmetic changes; the tests read the file."""
import datetime
import random
from decimal import Decimal, ROUND_DOWN, ROUND_HALF_DOWN, ROUND_HALF_UP, ROUND_UP, getcontext
from pathlib import Path

getcontext().prec = 60
CENT = Decimal("0.01")
# The trade date the test's simulated market runs on.
TRADE_DATE = datetime.date(2026, 3, 2)


def places(n):
    return Decimal(1).scaleb(-n)


def round_to_step(d, decimals, step):
    n = int((d * 10 ** decimals).quantize(Decimal(1), rounding=ROUND_HALF_UP))
    s = int((step * 10 ** decimals).to_integral_value(rounding=ROUND_HALF_UP))
    r = abs(n) % s * (1 if n >= 0 else -1)
    if r != 0:
        n -= r
        if 2 * abs(r) >= s:
            n += s if r > 0 else -s
    return Decimal(n).scaleb(-decimals)


def repo_unit(kind, price, decimals, discount):
    value = (1 - discount / 100) * price
    if kind == "C":
        value = value.quantize(places(decimals), rounding=ROUND_HALF_UP)
    return value


def year_fraction(days):
    total = Decimal(0)
    for k in range(1, days + 1):
        year = (TRADE_DATE + datetime.timedelta(days=k)).year
        leap = year % 4 == 0 and (year % 100 != 0 or year % 400 == 0)
        total += Decimal(1) / (366 if leap else 365)
    return total


def compute(kind, lot, decimals, step, price, qty, value, discount, rate, term, round_up, no_modify):
    two_leg = kind != "N"
    unit, d = Decimal(0), Decimal(0)
    if two_leg:
        if value != 0 and qty != 0:
            x = qty * lot * repo_unit(kind, price, decimals, Decimal(0))
            u = (value / x).quantize(places(decimals + 2), rounding=ROUND_HALF_DOWN)
            d = (1 - u) * 100
            if kind == "C":
                d = round_to_step(d, decimals, step)
        else:
            d = discount
        unit = repo_unit(kind, price, decimals, d)
    if qty != 0:
        amount = qty * lot
    else:
        if not two_leg:
            unit = price
        lots = value / (unit * lot)
        away = kind in ("E", "B") or round_up
        amount = lots.to_integral_value(rounding=ROUND_UP if away else ROUND_DOWN) * lot
        if two_leg:
            unit = repo_unit(kind, price, decimals, d)
    if value != 0 and (kind in ("E", "B") or no_modify):
        value1 = value
    elif not two_leg:
        # The market's value of the lots at the price: no face value or accrued interest here.
        value1 = (amount * price).quantize(CENT, rounding=ROUND_HALF_UP)
    else:
        value1 = (amount * unit).quantize(CENT, rounding=ROUND_HALF_UP)
    value2 = Decimal(0)
    if two_leg:
        value2 = (value1 * (rate / 100 * year_fraction(term) + 1)).quantize(CENT, rounding=ROUND_HALF_UP)
    return amount, value1, value2


def main():
    rnd = random.Random(20261219)
    lines = [f"# trade date {TRADE_DATE.isoformat()}",
             "# kind lot decimals step price qty value discount rate term roundup nomodify amount value1 value2"]
    for kind in ("N", "E", "C", "B"):
        for _ in range(150):
            lot = Decimal(rnd.choice(["1", "1", "10", "100", "1000"]))
            decimals = rnd.choice([0, 1, 2, 2, 3, 4])
            step = places(decimals) * rnd.choice([1, 1, 5, 10])
            price = (Decimal(rnd.randint(10, 500000)) / 100).quantize(places(decimals), rounding=ROUND_HALF_UP)
            if price == 0:
                price = places(decimals)
            entry = rnd.choice(["qty", "value", "both"] if kind != "N" else ["qty", "value"])
            qty = rnd.randint(1, 100000) if entry in ("qty", "both") else 0
            value = Decimal(0)
            if entry in ("value", "both"):
                value = Decimal(rnd.randint(100, 10 ** 9)) / 100
                if entry == "both":
                    # Near the collateral's own value, so that the implied discount stays sensible.
                    base = qty * lot * price * Decimal(rnd.randint(50, 110)) / 100
                    value = base.quantize(CENT, rounding=ROUND_HALF_UP) + CENT
            discount = Decimal(rnd.randint(0, 400)) / 10 if kind != "N" else Decimal(0)
            rate = Decimal(rnd.randint(-200, 2500)) / 100 if kind != "N" else Decimal(0)
            term = rnd.randint(1, 400) if kind != "N" else 0
            round_up = rnd.randint(0, 3) == 0
            no_modify = rnd.randint(0, 3) == 0
            amount, value1, value2 = compute(kind, lot, decimals, step, price, qty, value, discount, rate, term,
                                             round_up, no_modify)
            lines.append(f"{kind} {lot} {decimals} {step} {price} {qty} {value} {discount} {rate} {term} "
                         f"{int(round_up)} {int(no_modify)} {amount} {value1} {value2}")
    # CCP REPO orders whose value lies exactly halfway between two discounts
    # of the price step: the implied share rounds toward zero.
    for _ in range(40):
        decimals = rnd.choice([0, 1, 2])
        lot = Decimal(1000)
        m = rnd.randint(1, 9)
        qty = 10 ** decimals * m
        price = Decimal(rnd.randint(10, 50000)).scaleb(-decimals)
        share = Decimal(rnd.randint(50, 98) * 10 + 5).scaleb(-(decimals + 3)) * 10 ** decimals
        value = qty * lot * price * share
        rate = Decimal(rnd.randint(0, 2500)) / 100
        term = rnd.randint(1, 400)
        step = places(decimals)
        amount, value1, value2 = compute("C", lot, decimals, step, price, qty, value, Decimal(0), rate, term,
                                         False, False)
        lines.append(f"C {lot} {decimals} {step} {price} {qty} {value} 0 {rate} {term} 0 0 "
                     f"{amount} {value1} {value2}")
    out = Path(__file__).resolve().parent.parent / "tests" / "edition" / "data" / "order_amounts_expected.txt"
    out.write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
