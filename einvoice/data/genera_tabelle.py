#!/usr/bin/env python3
"""Writes paesi.csv and province.csv from Debian's iso-codes package.

paesi.csv: one line per ISO 3166-1 country, its Italian name then its
alpha-2 code. province.csv: one line per Italian province of ISO 3166-2:IT
(two-letter codes), its code then its name, plus AO, which ISO lists only
as a region. Both Windows-1252 with CR LF, names with a comma in quotes.
Run once by hand (apt-get install iso-codes); the output is committed.
"""
import gettext
import json
import sys
import unicodedata

ISO = "/usr/share/iso-codes/json"
LOCALE = "/usr/share/locale"


def cp1252(text):
    # A character the code page lacks loses its accent rather than the file.
    out = []
    for ch in text:
        try:
            ch.encode("cp1252")
            out.append(ch)
        except UnicodeEncodeError:
            base = unicodedata.normalize("NFKD", ch).encode("ascii", "ignore").decode()
            out.append(base or "?")
    return "".join(out)


def field(text):
    text = cp1252(text).replace('"', "'")
    return '"%s"' % text if "," in text else text


def write(path, rows):
    with open(path, "w", encoding="cp1252", newline="") as f:
        for a, b in rows:
            f.write("%s,%s\r\n" % (field(a), field(b)))


def main(outdir):
    it = gettext.translation("iso_3166-1", LOCALE, languages=["it"])
    countries = json.load(open(f"{ISO}/iso_3166-1.json", encoding="utf-8"))["3166-1"]
    paesi = sorted(((it.gettext(c["name"]), c["alpha_2"]) for c in countries), key=lambda r: r[1])
    write(f"{outdir}/paesi.csv", paesi)

    subs = json.load(open(f"{ISO}/iso_3166-2.json", encoding="utf-8"))["3166-2"]
    province = {s["code"][3:]: s["name"] for s in subs
                if s["code"].startswith("IT-") and s["code"][3:].isalpha() and len(s["code"]) == 5}
    province.setdefault("AO", "Aosta")
    write(f"{outdir}/province.csv", sorted(province.items()))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
