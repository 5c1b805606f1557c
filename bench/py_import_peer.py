#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Peer converter: an address list in Google Contacts' CSV columns -> vCard 3.0,
written the way a Python user would: the csv module (or openpyxl for a workbook)
and vobject.

Usage: py_import_peer.py {csv,openpyxl} IN OUT.vcf

Run it with Debian's interpreter (/usr/bin/python3), which sees the Debian
packages python3-vobject and python3-openpyxl.
"""
import csv
import sys

import vobject


def rows_of_csv(path):
    with open(path, newline="", encoding="utf-8-sig") as f:
        reader = csv.reader(f)
        header = next(reader)
        for row in reader:
            yield dict(zip(header, row))


def rows_of_xlsx(path):
    import openpyxl

    book = openpyxl.load_workbook(path, read_only=True)
    sheet = book.worksheets[0]
    rows = sheet.iter_rows(values_only=True)
    header = [str(h) if h is not None else "" for h in next(rows)]
    for row in rows:
        yield {h: ("" if v is None else str(v)) for h, v in zip(header, row)}


def kind(label):
    label = label.lstrip("* ").strip().lower()
    return {"mobile": "CELL", "home": "HOME", "work": "WORK", "work fax": "FAX", "home fax": "FAX"}.get(
        label, label.upper() or "OTHER")


def card_of(row):
    card = vobject.vCard()
    first, middle, last = row.get("First Name", ""), row.get("Middle Name", ""), row.get("Last Name", "")
    card.add("n").value = vobject.vcard.Name(family=last, given=first, additional=middle,
                                             prefix=row.get("Name Prefix", ""), suffix=row.get("Name Suffix", ""))
    full = row.get("File As") or " ".join(p for p in (first, middle, last) if p)
    card.add("fn").value = full or row.get("E-mail 1 - Value", "")
    if row.get("Nickname"):
        card.add("nickname").value = row["Nickname"]
    if row.get("Organization Name") or row.get("Organization Department"):
        card.add("org").value = [row.get("Organization Name", ""), row.get("Organization Department", "")]
    if row.get("Organization Title"):
        card.add("title").value = row["Organization Title"]
    if row.get("Birthday"):
        card.add("bday").value = row["Birthday"]
    if row.get("Notes"):
        card.add("note").value = row["Notes"]
    if row.get("Labels"):
        card.add("categories").value = row["Labels"].split(" ::: ")
    for n in range(1, 4):
        value = row.get(f"E-mail {n} - Value", "")
        if value:
            email = card.add("email")
            email.value = value
            email.type_param = ["INTERNET", kind(row.get(f"E-mail {n} - Label", ""))]
    for n in range(1, 5):
        value = row.get(f"Phone {n} - Value", "")
        if value:
            tel = card.add("tel")
            tel.value = value
            tel.type_param = kind(row.get(f"Phone {n} - Label", ""))
    for n in range(1, 3):
        parts = [row.get(f"Address {n} - {p}", "") for p in
                 ("PO Box", "Extended Address", "Street", "City", "Region", "Postal Code", "Country")]
        if any(parts):
            adr = card.add("adr")
            adr.value = vobject.vcard.Address(box=parts[0], extended=parts[1], street=parts[2], city=parts[3],
                                              region=parts[4], code=parts[5], country=parts[6])
            adr.type_param = kind(row.get(f"Address {n} - Label", ""))
    if row.get("Website 1 - Value"):
        card.add("url").value = row["Website 1 - Value"]
    return card


def main():
    reader, source, target = sys.argv[1:4]
    rows = rows_of_csv(source) if reader == "csv" else rows_of_xlsx(source)
    count = 0
    with open(target, "w", encoding="utf-8", newline="") as out:
        for row in rows:
            out.write(card_of(row).serialize())
            count += 1
    print(f"contacts={count}", file=sys.stderr)


if __name__ == "__main__":
    main()
