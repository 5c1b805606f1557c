#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Converts every .vcf file of a corpus to vCard 2.1, 3.0 and 4.0 with cardimex-convert and
reads input and outputs with two independent readers, ez-vcard (Java, through
EzVcardCheck.java, compiled here into the work folder) and python3-vobject (through
vobject_check.py). For each version and reader it counts the outputs the reader refuses,
ez-vcard's validation warnings, and the property values lost, changed or added against
the input as the same reader reads it. A value is compared by property name and in order;
line breaks are compared as breaks (CR LF, CR, LF), spaces and tabs at a value's ends are
not compared (the reader trims those of a one-value property), and dates and times as the
digits they hold.

Known differences are listed with their reason: what a version cannot say (KNOWN_CHANGED;
a property a version lacks is X-NAME there and compared as NAME), what an independent
reader misreads (KNOWN_MISREAD, checked by hand), and ez-vcard's validation warnings on
what the version cannot say otherwise (KNOWN_WARNINGS); they are counted apart and do not
fail the run. Anything else fails it (exit 1): a difference, a validation warning outside
the list, a refused output. Exit 77 without the corpus or without either reader
(one reader missing is said and the other checks); in CI (CI=true), which has every piece,
the corpus or a reader missing fails the run (exit 1).

  interop_corpus.py --convert BIN --corpus DIR --work DIR [--versions 2.1,3.0,4.0] [-v]
"""
import argparse
import collections
import json
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
EZ_JARS = ["/usr/share/java/ez-vcard.jar", "/usr/share/java/vinnie.jar"]
PYTHON = "/usr/bin/python3"

# Properties whose values are not the contact's: lost on the way, they are counted as known.
KNOWN_LOST = {
    # Made by the tool, not part of the contact: the output is not the input's product.
    "PRODID": "names the program that made the file, which is not the input's",
}
# 4.0 properties have no name before 4.0: a 2.1 or 3.0 card holds them as X-KIND,
# X-GENDER..., which the reader takes back. A format limit: compared as the 4.0 name.
NEWER_NAMES = {"KIND", "GENDER", "ANNIVERSARY", "RELATED", "LANG", "MEMBER", "CLIENTPIDMAP", "XML", "CALADRURI"}
# So are the names another version lacks: 2.1 NICKNAME, CATEGORIES, IMPP..., 3.0 BIRTHPLACE...,
# 4.0 LABEL, CLASS, AGENT... (the list of vCardVersionLacks).
LACKED_NAMES = {"NICKNAME", "CATEGORIES", "IMPP", "CLASS", "SOURCE", "NAME", "PROFILE", "FBURL", "CALURI", "CAPURI",
                "BIRTHPLACE", "DEATHPLACE", "DEATHDATE", "EXPERTISE", "HOBBY", "INTEREST", "ORG-DIRECTORY", "LABEL",
                "AGENT", "MAILER"}


def compared_name(name):
    if name.startswith("X-") and (name[2:] in NEWER_NAMES or name[2:] in LACKED_NAMES):
        return name[2:]
    if name == "X-SORT-STRING":
        return "SORT"
    if name.startswith("X-") and name[2:-5] in NEWER_NAMES and name.endswith("-TYPE"):
        return name[2:]
    return name


# Values the model keeps in another form: (property, reason, test(input, output)).
KNOWN_CHANGED = [
    # Format limits: what a version cannot say.
    ("*", "2.1 has no \\n escape: a line break in a kept value is written as a quoted-printable line break, "
     "which the reader gives as a break", lambda a, b: a.replace("\\n", "\n") == b),
    ("N", "2.1 has no separator for the values of a name part: two values come back as one with a comma",
     lambda a, b: "|" in a and "|" not in b and a.replace("|", ",") == b),
    ("GENDER", "before 4.0 GENDER is X-GENDER, which the reader reads as text, not as sex;identity (and a 3.0 "
     "X-GENDER becomes 4.0 GENDER, whose sex it reads in capitals)",
     lambda a, b: a.rstrip(";").lower() == b.rstrip(";").lower()),
    ("BDAY", "a 2.1 or 3.0 birthday is a date: a text birthday has no VALUE=text there and reads as plain text",
     lambda a, b: a.startswith("text") and a[4:] == b),
    ("ADR", "2.1 has no quoted parameter values: a kept parameter holding \":\" (GEO=\"geo:...\") ends the header "
     "for a reader that does not take quotes in 2.1", lambda a, b: b.endswith(a) and '":' in b),
    ("SOUND", "a 2.1 SOUND holding text (the name's reading, X-IRMC-N) has no 4.0 form: 4.0 SOUND is a URI",
     lambda a, b: a.startswith("sha1:") and b.startswith("url:") and ";" in b),
    ("AGENT", "4.0 has no AGENT: X-AGENT holds the value as text, which ez-vcard gives as it is where it gives a "
     "2.1 or 3.0 AGENT as \"card\"", lambda a, b: a == "card"),
    ("*", "4.0 has no ENCODING: base64 data of a kept property is a data: URI there",
     lambda a, b: b.startswith("data:") and b.split(",", 1)[-1] == a),
    ("LOGO", "a 3.0 TYPE that is a media type (TYPE=image/png) names none for ez-vcard in the input; the 4.0 data: "
     "URI names it", lambda a, b: a.startswith("sha1:") and b.endswith(" " + a)),
    ("*", "the reader keeps the backslash of an escape it does not know (\\\" \\M)",
     lambda a, b: a.replace("\\", "") == b.replace("\\", "")),
    ("*", "the reader takes the file for a legacy code page where the other reader sees bad UTF-8",
     lambda a, b: "\ufffd" in a or "\ufffd" in b),
]
# Files that the reader (vCardReader, being fixed apart from the writer) reads otherwise
# than the independent readers do: what it read is what the writer writes.
KNOWN_READER = {
    "android-vcard/v21_nest.vcf": "a bare BEGIN:VCARD inside a card (no AGENT) is a contact of its own here",
    "ez-vcard/John_Doe_IPHONE.vcf": "two additional names: 2.1 has no separator for them in N",
    "android-vcard/v21_invalid_multiple_line.vcf": "2.1 folding keeps the blank the other reader drops",
    "android-vcard/v21_backslash.vcf": "2.1 backslashes: the other reader drops them",
    "radicale/contact_photo_with_data_uri.vcf": "ENCODING=b with a data: URI: the other reader decodes the URI",
    "android-vcard/v30_comma_separated.vcf": "a quoted TYPE list holding \",\" and \":\"",
    "gammu/char-escaping.vcf": "escapes that no version has (\\M): the readers keep them otherwise",
    "ical4j-vcard/valid/vcard-group.vcf": "the other reader takes a grouped VERSION for a property",
    "ical4j-vcard/invalid/vcard-dirk-whitespaceafterbegin.vcf": "blanks before the property names",
    "calcard/060.vcf": "a 3.0 quoted-printable soft break followed by a fold: ez-vcard drops the blanks, vobject "
                       "keeps the \"=\", this reader keeps both blanks",
}
# Inputs an independent reader itself misreads (checked by hand): what it finds in the
# input is not what the file says, so its differences there say nothing of the writer.
KNOWN_MISREAD = {
    # RFC 2045 keeps the blank that begins the line after a soft break ("to come=" then
    # " to the aid"), as vobject does; ez-vcard drops it.
    ("ez-vcard", "android-vcard/v21_complicated.vcf"): "drops the blank after a quoted-printable soft break",
    ("ez-vcard", "calcard/009.vcf"): "drops the blank after a quoted-printable soft break",
    ("ez-vcard", "folkerkinzel-vcards/v2_1.vcf"): "drops the blank after a quoted-printable soft break",
    ("ez-vcard", "gammu/quoted-printable-new-line.vcf"): "drops the blank after a quoted-printable soft break",
    ("vobject", "calcard/005.vcf"): "keeps a NOTE only up to its first unescaped comma",
    ("vobject", "kcontacts/vcard5.vcf"): "keeps FN and NOTE up to their first unescaped comma, misreads geo:",
    ("vobject", "gammu/vcard3-utf-8.vcf"): "keeps a NOTE only up to its first unescaped comma",
    ("vobject", "evolution-data-server/4.vcf"): "keeps a LABEL only up to its first unescaped comma",
    ("vobject", "ez-vcard/John_Doe_GMAIL.vcf"): "keeps FN only up to its first unescaped comma",
    ("vobject", "thunderbird/export.vcf"): "does not decode a 3.0 quoted-printable NOTE",
    ("vobject", "ez-vcard/rfc6350-example.vcf"): "reads a 4.0 geo: URI as a 3.0 GEO",
    ("vobject", "kcontacts/testfullvcard.vcf"): "reads a 4.0 geo: URI as a 3.0 GEO",
    ("vobject", "syncevolution/eds_contact.vcf"): "reads GEO;lat;lon as one number",
}
# ez-vcard's validation warnings on our outputs that are known, each with its reason:
# (versions, pattern of the warning, reason). Any other warning fails the run.
ALL = ("2.1", "3.0", "4.0")
KNOWN_WARNINGS = [
    (("2.1", "3.0"), r'^Email: \(9\) TYPE parameter value \("(home|work)"\)',
     "EMAIL;TYPE=HOME/WORK: RFC 2426 takes any iana-token as an e-mail type, and the address books write and read "
     "HOME and WORK there; ez-vcard knows them for 4.0 only, and another form would lose the type for the others"),
    (("3.0",), r'^(FreeBusyUrl|CalendarUri): \(2\)',
     "FBURL and CALURI are 3.0 properties by RFC 2739 (Evolution and Outlook write them in 3.0); ez-vcard knows "
     "them for 4.0 only"),
    (("4.0",), r'^(Address|Telephone): \(9\) TYPE parameter value \("(postal|parcel|intl|dom|msg|modem|isdn|car|bbs)"\)',
     "a type that 4.0 dropped (postal, parcel, msg, car...), kept as read: RFC 6350 takes any iana-token, and an X- "
     "form would lose it for the readers that know it"),
    (ALL, r'^Line \d+ \((REV|BDAY|TZ) property\): \((5|19)\)',
     "the input's own value that is no date or offset (REV:2014722T222710Z, a text birthday, TZ:London/Europe), "
     "kept as written: no form of the version says it otherwise"),
    (("2.1", "3.0"), r'^Key: \(15\) URL values',
     "a key given by URL: before 4.0 only VALUE=uri keeps it, as ez-vcard itself reads it"),
    (("3.0", "4.0"), r'^RawProperty: \(24\)',
     "a vendor's name as the input has it (KDE's X-messaging/xmpp-All, WAB's X-WAB-SPOUSE_NAME): another name "
     "would not be the vendor's"),
    (("3.0",), r'^Telephone: \(9\) TYPE parameter value \("text"\)',
     "the model's text line (TEL;TYPE=TEXT) has no 3.0 word: written as read"),
    (("2.1", "3.0"), r'^(Birthday|Organization|Key|Address): \(6\) (ALTID|SORT-AS|MEDIATYPE|GEO) parameter',
     "a 4.0 parameter of the input (ALTID, SORT-AS, MEDIATYPE, GEO) kept as read on its property"),
    (("2.1",), r'^\w+: \((31|5)\) (TYPE|SORT-AS|GEO) parameter value',
     "2.1 has no quoted parameter values: a kept one holding a comma, a colon or a letter outside ASCII is written "
     "as read"),
    (("4.0",), r'^Address: \(25\) LABEL parameter value',
     "a double quote in a label is written ^' (RFC 6868); ez-vcard checks the text it decoded"),
    (("2.1", "3.0"), r'^Agent: \(8\)',
     "a 2.1 AGENT whose value is no card (v21_winmo_65: a line of text) is kept as that text"),
]


def known_warning(version, warning):
    for versions, pattern, reason in KNOWN_WARNINGS:
        if version in versions and re.search(pattern, warning):
            return reason
    return None


# The type words the model keeps, per property: the others are known to be lost.
KEPT_TYPES = {
    "EMAIL-TYPE": {"home", "work", "pref"},
    "ADR-TYPE": {"home", "work", "pref"},
    "TEL-TYPE": {"home", "work", "pref", "text", "voice", "fax", "cell", "video", "pager", "textphone"},
}


def norm(name, value):
    value = value.replace("\r\n", "\n").replace("\r", "\n").strip(" \t")
    if name in ("BDAY", "REV", "ANNIVERSARY", "BIRTHDAY"):
        value = re.sub(r"[-:]|\.0+(?=Z|$)", "", value)
    if name == "GEO":
        value = value.lower().replace("geo:", "").replace(";", ",")
        try:
            value = ",".join(repr(float(x)) for x in value.split(",")[:2])
        except ValueError:
            pass
    if name == "TEL" and value.lower().startswith("tel:"):
        value = value[4:]
    if name == "LABEL":
        value = re.sub(r"\\n|\^n", "\n", value, flags=re.I).replace("^'", '"').replace("^^", "^")
    if name in ("ORG", "N", "ADR"):
        value = value.rstrip(";")  # empty parts at the end say nothing
    if name == "PHOTO":
        value = value.split(" ")[-1]  # the data; the media type is the picture's own
    if value == "url:":
        value = ""  # a binary property with no value (PHOTO:) holds nothing
    # "http\://" and "08\:00": exporters escape a colon, which no version does.
    value = value.replace("\\:", ":")
    if name == "NICKNAME" or name == "CATEGORIES":
        value = ",".join(v.strip() for v in value.split(","))
    return value.strip("\n") if name not in ("NOTE", "LABEL") else value


def typeset(value):
    return set(filter(None, value.split(",")))


def known_name(name):
    return "X-*" if name.startswith("X-") else name


# Properties a version requires: made of the name when the card had none.
REQUIRED = {"FN": ("3.0", "4.0"), "N": ("2.1", "3.0")}


def compare(inp, out, version, reader):
    """Differences of one card: lists of (kind, name, input value, output value)."""
    by_name_in, by_name_out = collections.defaultdict(list), collections.defaultdict(list)
    # A property with nothing in it (FN:, N:;;;;) carries no value to lose.
    inp = [(compared_name(n), v) for n, v in inp]
    out = [(compared_name(n), v) for n, v in out]
    for name, value in inp:
        if norm(name, value).strip(";,") or name.endswith("-TYPE"):
            by_name_in[name].append(norm(name, value))
    for name, value in out:
        if norm(name, value).strip(";,") or name.endswith("-TYPE"):
            by_name_out[name].append(norm(name, value))
    diffs = []
    for name in sorted(set(by_name_in) | set(by_name_out)):
        a, b = list(by_name_in[name]), list(by_name_out[name])
        if name.endswith("-TYPE"):
            # Types belong to their item: compared in order, only the words the model keeps.
            kept = KEPT_TYPES[name]
            if version == "2.1" and name == "TEL-TYPE":
                kept = kept - {"text", "textphone"}  # no such 2.1 types: readers drop the words
            for i in range(max(len(a), len(b))):
                x = typeset(a[i]) if i < len(a) else set()
                y = typeset(b[i]) if i < len(b) else set()
                if x & kept != y & kept or y - x:
                    diffs.append(("changed", name, ",".join(sorted(x)), ",".join(sorted(y))))
                elif x - y:
                    diffs.append(("known", name, ",".join(sorted(x - y)), "type not kept"))
            continue
        for v in list(a):
            if v in b:
                a.remove(v)
                b.remove(v)
        for x, y in zip(a, b):
            diffs.append(("changed", name, x, y))
        for x in a[len(b):]:
            diffs.append(("lost", name, x, None))
        for y in b[len(a):]:
            diffs.append(("added", name, None, y))
    result = []
    for kind, name, x, y in diffs:
        reason = ""
        if kind == "lost" and known_name(name) in KNOWN_LOST:
            kind, reason = "known", KNOWN_LOST[known_name(name)]
        elif kind == "added" and version in REQUIRED.get(name, ()) and not by_name_in[name]:
            kind = "required"
        elif kind == "changed" and reader == "vobject" and name == "PHOTO" and re.match(r"url:data:[^,]*$", y):
            kind = "misread"  # vobject keeps a data: URI only up to its comma, without the data
        elif kind == "changed":
            for prop, why, test in KNOWN_CHANGED:
                if prop in (name, "*") and (test is None or test(x, y)):
                    kind, reason = "known", why
                    break
        elif kind == "known":
            reason = "a type word the model does not keep"
        result.append((kind, name, x, y, reason))
    return result


def matched(in_cards, out_cards):
    """Pairs each input card with the output card that shares most values with it: the
    converter writes the contacts in display-name order, not in the file's."""
    def facts(card):
        return collections.Counter((n, norm(n, v)) for n, v in card["props"] if not n.endswith("-TYPE"))
    outs = [facts(c) for c in out_cards]
    free = list(range(len(out_cards)))
    pairs = []
    for card in in_cards:
        if not free:
            break
        mine = facts(card)
        best = max(free, key=lambda j: (sum((mine & outs[j]).values()), -j))
        free.remove(best)
        pairs.append((card, out_cards[best]))
    return pairs


def soft_breaks(path):
    with open(path, "rb") as f:
        return re.search(rb"QUOTED-PRINTABLE:[^\r\n]*=\r\n", f.read()) is not None


def run_ezvcard(classes, files):
    out = {}
    for start in range(0, len(files), 200):
        chunk = files[start:start + 200]
        done = subprocess.run(["java", "-cp", ":".join(EZ_JARS + [classes]), "EzVcardCheck"] + chunk,
                              capture_output=True, text=True, check=True)
        out.update(json.loads(done.stdout))
    return out


def run_vobject(files):
    out = {}
    for start in range(0, len(files), 200):
        done = subprocess.run([PYTHON, os.path.join(HERE, "vobject_check.py"), "--facts"] + files[start:start + 200],
                              capture_output=True, text=True)
        if done.returncode == 3:
            return None
        if done.returncode != 0:
            raise RuntimeError(done.stderr)
        out.update(json.loads(done.stdout))
    return out


def missing(what):
    """A piece the run needs is not there: skipped here, an error in CI."""
    if os.environ.get("CI") == "true":
        print("FAIL: CI has every piece the tests use, but: %s" % what)
        return 1
    print("SKIP: %s" % what)
    return 77


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--convert", required=True)
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--versions", default="2.1,3.0,4.0")
    parser.add_argument("-v", "--verbose", action="store_true")
    args = parser.parse_args()

    if not os.path.isdir(args.corpus):
        return missing("the corpus %s is missing (../shared)" % args.corpus)
    readers, absent = [], []
    classes = os.path.join(args.work, "ezvcard-classes")
    if shutil.which("javac") and all(os.path.exists(j) for j in EZ_JARS):
        os.makedirs(classes, exist_ok=True)
        subprocess.run(["javac", "-d", classes, "-cp", ":".join(EZ_JARS), os.path.join(HERE, "EzVcardCheck.java")],
                       check=True)
        readers.append("ez-vcard")
    else:
        absent.append("javac (default-jdk-headless) or libez-vcard-java is not installed: ez-vcard not checked")
    if os.path.exists(PYTHON) and subprocess.run([PYTHON, "-c", "import vobject"]).returncode == 0:
        readers.append("vobject")
    else:
        absent.append("python3-vobject is not installed: vobject not checked")
    if absent and (not readers or os.environ.get("CI") == "true"):
        return missing("; ".join(absent))
    for what in absent:
        print(what)

    inputs = sorted(os.path.join(root, name) for root, _, names in os.walk(args.corpus)
                    for name in names if name.lower().endswith(".vcf"))
    versions = args.versions.split(",")
    outputs = {}  # (input, version) -> output file
    refused_by_us = []
    for version in versions:
        folder = os.path.join(args.work, "vcards-" + version)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        for i, path in enumerate(inputs):
            target = os.path.join(folder, "%03d-%s" % (i, os.path.basename(path)))
            done = subprocess.run([args.convert, path, "-o", target, "--vcard-version", version],
                                  capture_output=True, text=True, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
            if done.returncode != 0 or not os.path.exists(target):
                # A file with no card in it is refused by design: there is nothing to write.
                if done.returncode == 1 and "no contact found in" in done.stderr:
                    continue
                refused_by_us.append((version, path, done.stderr.strip()))
                continue
            outputs[(path, version)] = target

    failed = bool(refused_by_us)
    for version, path, error in refused_by_us:
        print("cardimex-convert refused %s for %s: %s" % (path, version, error))
    files = inputs + sorted(outputs.values())
    read = {}
    if "ez-vcard" in readers:
        read["ez-vcard"] = run_ezvcard(classes, files)
    if "vobject" in readers:
        read["vobject"] = run_vobject(files)

    known_reasons = collections.Counter()
    known_warnings = collections.Counter()
    header = ("reader", "version", "files", "unread", "misread", "refused", "softqp", "warnings", "knownwarn", "lost",
              "changed", "added", "required", "known", "reader")
    print("%-8s %-7s %5s %6s %7s %7s %6s %8s %9s %4s %7s %5s %8s %5s %6s" % header)
    for reader in readers:
        facts = read[reader]
        for version in versions:
            row = collections.Counter()
            for path in inputs:
                source = facts[path]
                if "error" in source:
                    row["unread"] += 1  # the reader refuses the input itself: nothing to compare
                    continue
                target_file = outputs.get((path, version))
                if target_file is None:
                    continue
                row["files"] += 1
                target = facts[target_file]
                if "error" in target and reader == "vobject" and version == "2.1" and soft_breaks(target_file):
                    row["soft"] += 1  # vobject reads no quoted-printable soft line break at all
                    continue
                if "error" in target:
                    row["refused"] += 1
                    failed = True
                    print("%s refuses the %s output of %s: %s" % (reader, version, path, target["error"]))
                    continue
                in_cards = [c for c in source["cards"]]
                out_cards = target["cards"]
                for card in out_cards:
                    for w in card.get("validation", []) + card.get("parseWarnings", []):
                        reason = known_warning(version, w)
                        if reason:
                            row["knownwarn"] += 1
                            known_warnings[(version, reason)] += 1
                            if args.verbose:
                                print("  %s %s %s: %s" % (reader, version, os.path.basename(path), w))
                            continue
                        row["warnings"] += 1
                        failed = True
                        print("%s %s %s: validation warning: %s" % (reader, version, os.path.basename(path), w))
                relative = os.path.relpath(path, args.corpus)
                if (reader, relative) in KNOWN_MISREAD:
                    row["misread"] += 1
                    continue
                if reader == "vobject" and version == "2.1" and soft_breaks(target_file):
                    row["soft"] += 1  # vobject misreads what follows a soft line break
                    continue
                if not in_cards:
                    row["unread"] += 1
                    continue
                if len(in_cards) != len(out_cards) and relative not in KNOWN_READER:
                    print("%s reads %d cards from %s but %d from its %s output"
                          % (reader, len(in_cards), path, len(out_cards), version))
                    row["lost" if len(out_cards) < len(in_cards) else "added"] += abs(len(in_cards) - len(out_cards))
                    failed = True
                for number, (a, b) in enumerate(matched(in_cards, out_cards)):
                    for kind, name, x, y, reason in compare(a["props"], b["props"], version, reader):
                        if kind != "known" and kind != "required" and relative in KNOWN_READER:
                            kind = "reader"
                            row[kind] += 1
                            continue
                        row[kind] += 1
                        if kind in ("required", "misread"):
                            continue
                        if kind == "known":
                            known_reasons[(known_name(name), reason)] += 1
                            continue
                        failed = True
                        print("%s %s %s card %d: %s %s: %r -> %r"
                              % (reader, version, os.path.relpath(path, args.corpus), number, kind, name,
                                 (x or "")[:120], (y or "")[:120]))
            print("%-8s %-7s %5d %6d %7d %7d %6d %8d %9d %4d %7d %5d %8d %5d %6d"
                  % (reader, version, row["files"], row["unread"], row["misread"], row["refused"], row["soft"],
                     row["warnings"], row["knownwarn"], row["lost"], row["changed"], row["added"], row["required"],
                     row["known"], row["reader"]))
    if known_warnings:
        print("known validation warnings of ez-vcard (each with its reason):")
        for (version, reason), count in sorted(known_warnings.items()):
            print("  %6d %-4s %s" % (count, version, reason))
    if known_reasons:
        print("known differences (format limits, reader misreadings):")
        for (name, reason), count in known_reasons.most_common():
            print("  %6d %-12s %s" % (count, name, reason))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
