#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads a .vcf file with python3-vobject, an independent parser, and prints what it
found as JSON: one object per card with the formatted name, the name components, the
e-mail addresses, telephone numbers and postal addresses. Exit code 3 when vobject is
not installed, so the calling test can skip instead of fail.

With --facts FILE...: for each file, every property of every card as a name and a value
(as interop_corpus.py compares them), or the error that made vobject refuse the file."""
import base64
import hashlib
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


# Parameter words that are no type (2.1 writes ENCODING and CHARSET values bare).
NOT_TYPES = {"quoted-printable", "base64", "b", "8bit", "7bit", "utf-8"}


def types(line, ignored=()):
    words = set()
    for name, values in line.params.items():
        if name.upper() == "TYPE":
            words.update(v.lower() for v in values)
        elif name.upper() == "PREF":
            words.add("pref")
    words.update(w.lower() for w in line.singletonparams)
    words -= NOT_TYPES
    words -= set(ignored)
    return ",".join(sorted(words))


def binary(value):
    if isinstance(value, bytes):
        return "sha1:" + hashlib.sha1(value).hexdigest()
    if value.lower().startswith("data:") and ";base64," in value.lower():
        data = value[value.lower().index(";base64,") + 8:]
        return "sha1:" + hashlib.sha1(base64.b64decode("".join(data.split()) + "===")).hexdigest()
    return "url:" + value


def fact_list(card):
    facts = []
    for line in card.getChildren():
        name = line.name.upper()
        value = line.value
        if name in ("VERSION", "BEGIN", "END"):
            continue
        if name == "N" and not isinstance(value, str):
            # A part's values joined by "|": "Richter,James" (two names) is not "Richter\\, James".
            facts.append(["N", ";".join("|".join(v) if isinstance(v, list) else (v or "")
                                        for v in (getattr(value, part)
                                                  for part in ("family", "given", "additional", "prefix", "suffix")))])
            if "SORT-AS" in line.params:
                facts.append(["SORT", ",".join(line.params["SORT-AS"])])
            continue
        if name == "ADR" and not isinstance(value, str):
            facts.append(["ADR", ";".join(text(getattr(value, part))
                                          for part in ("box", "extended", "street", "city", "region", "code",
                                                       "country"))])
            facts.append(["ADR-TYPE", types(line)])
            if "LABEL" in line.params:
                facts.append(["LABEL", line.params["LABEL"][0]])
            continue
        if name in ("TEL", "EMAIL"):
            facts.append([name, text(value)])
            facts.append([name + "-TYPE", types(line, ("internet",) if name == "EMAIL" else ())])
            continue
        if name in ("PHOTO", "LOGO", "SOUND", "KEY"):
            facts.append([name, binary(",".join(value) if isinstance(value, list) else value)])
            continue
        if name == "ORG" and isinstance(value, list):
            facts.append([name, ";".join(value)])
            continue
        if name == "SORT-STRING":
            name = "SORT"
        facts.append([name, text(value) if isinstance(value, (str, list)) else repr(value)])
    return facts


def facts_main(paths):
    result = {}
    for path in paths:
        try:
            with open(path, encoding="utf-8", errors="strict", newline="") as f:
                result[path] = {"cards": [{"props": fact_list(card)} for card in vobject.readComponents(f.read())]}
        except Exception as e:  # a refusal is what we report
            result[path] = {"error": "%s: %s" % (type(e).__name__, e)}
    json.dump(result, sys.stdout, ensure_ascii=False)


def main():
    if sys.argv[1] == "--facts":
        facts_main(sys.argv[2:])
        return
    with open(sys.argv[1], encoding="utf-8") as f:
        cards = [card_facts(card) for card in vobject.readComponents(f.read())]
    json.dump(cards, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
