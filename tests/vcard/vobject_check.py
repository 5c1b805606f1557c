#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads a .vcf file with python3-vobject, an independent parser, and prints what it
found as JSON: one object per card with the formatted name, the name components, the
e-mail addresses, telephone numbers and postal addresses. Exit code 3 when vobject is
not installed, so the calling test can skip instead of fail."""
import json
import sys

try:
    import vobject
except ImportError:
    sys.exit(3)


def text(value):
    # vobject gives a component holding an unescaped comma as a list of its parts.
    if isinstance(value, list):
        return ",".join(value)
    return value or ""


def card_facts(card):
    contents = card.contents
    facts = {"fn": text(contents["fn"][0].value) if "fn" in contents else ""}
    if "n" in contents:
        n = contents["n"][0].value
        facts["n"] = [text(n.family), text(n.given), text(n.additional), text(n.prefix), text(n.suffix)]
    else:
        facts["n"] = []
    facts["emails"] = [text(line.value) for line in contents.get("email", [])]
    facts["tels"] = [text(line.value) for line in contents.get("tel", [])]
    facts["adrs"] = [
        [text(a.box), text(a.extended), text(a.street), text(a.city), text(a.region), text(a.code), text(a.country)]
        for a in (line.value for line in contents.get("adr", []))
    ]
    return facts


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        cards = [card_facts(card) for card in vobject.readComponents(f.read())]
    json.dump(cards, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
