"""Figures are written one way: money with its currency and thousands separators, one
interval form, one duration form, counts."""
import pytest

from simhost.table import figures


@pytest.mark.parametrize("call, expected", [
    (lambda: figures.money(9962.12, "USD"), "9,962.12 USD"),
    (lambda: figures.money(1_000_000_000), "1,000,000,000"),
    (lambda: figures.money(2.5), "2.50"),
    (lambda: figures.money(-4.054, "EUR", signed=True), "-4.05 EUR"),
    (lambda: figures.money(-0.001, signed=True), "+0.00"),  # no -0.00
    (lambda: figures.money(30, signed=True), "+30"),
    (lambda: figures.interval(67.5512, 69.374), "95% interval 67.55% to 69.37%"),
    (lambda: figures.chance(0.73316), "73.32%"),
    (lambda: figures.duration(42.4), "42 s"),
    (lambda: figures.duration(226), "3 min 46 s"),
    (lambda: figures.duration(7500), "2 h 05 min"),
    (lambda: figures.count(5880), "5,880"),
    (lambda: figures.count(1, "spin"), "1 spin"),
    (lambda: figures.count(14, "spin"), "14 spins"),
])
def test_one_form_per_figure(call, expected):
    assert call() == expected


@pytest.mark.parametrize("call, expected", [
    (lambda: figures.spins(1234.56), "1,234.6"),
    (lambda: figures.spins(0), "0.0"),
    (lambda: figures.chance_tick(0.125), "12.5%"),
    (lambda: figures.chance_tick(0.4), "40%"),
    (lambda: figures.chance_tick(0.12345), "12.3%"),
    (lambda: figures.chance_tick(1), "100%"),
])
def test_spins_and_axis_chances_have_one_form(call, expected):
    assert call() == expected
