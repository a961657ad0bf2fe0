"""Readers of the standard data that gen_translit_table.py derives substitutes
from, each returning plain dictionaries and the problems it met:

  Unicode character database   /usr/share/unicode (Debian package unicode-data):
                               UnicodeData.txt, CaseFolding.txt, NameAliases.txt,
                               EquivalentUnifiedIdeograph.txt, and the Unihan
                               files Unihan_Variants, Unihan_IRGSources and
                               Unihan_DictionaryLikeData (.txt.bz2)
  CLDR transforms              /usr/share/unicode/cldr/common (Debian package
                               unicode-cldr-core): transforms/Simplified-Traditional.xml,
                               transforms/Latin-ASCII.xml, and dtd/ldml.dtd for
                               the version

Nothing here knows about Big5; the generator decides what to take.
"""

import bz2
import os
import re
import xml.etree.ElementTree as ET

UNICODE_DIR = "/usr/share/unicode"
CLDR_DIR = "/usr/share/unicode/cldr/common"


class DataError(Exception):
    """A data file is missing or unreadable; the text says which and how."""


def _lines(path):
    opener = bz2.open if path.endswith(".bz2") else open
    try:
        with opener(path, "rt", encoding="utf-8") as f:
            return f.read().splitlines()
    except OSError as e:
        raise DataError("cannot read %s: %s" % (path, e)) from e


def _header_version(lines, path):
    """The version a UCD or Unihan file names in its header."""
    for line in lines[:12]:
        m = re.match(r"#\s*(?:[A-Za-z]+-(\d+\.\d+\.\d+)\.txt|Unicode version:\s*(\d+\.\d+\.\d+))", line)
        if m:
            return m.group(1) or m.group(2)
    raise DataError("%s names no Unicode version in its header" % path)


# --- Unicode character database ----------------------------------------------

class UCD:
    """The properties the generator uses, for every assigned code point.

    name, category, ccc: {cp: ...}; old_name: {cp: Unicode 1.0 name} where
    there is one (BELL for U+0007); decomposition: {cp: (tag or None, [cps])};
    casefold: {cp: [cps]} (full case folding, statuses C and F);
    aliases: {cp: [(alias, type)]}; equivalent_unified: {cp: cp};
    by_name: {name: cp}; version: "15.0.0"."""

    def __init__(self, directory=UNICODE_DIR):
        self.name, self.category, self.ccc, self.decomposition = {}, {}, {}, {}
        self.old_name = {}
        self.casefold, self.aliases, self.equivalent_unified = {}, {}, {}
        versions = set()
        self._read_unicode_data(os.path.join(directory, "UnicodeData.txt"))
        for fname, reader in (("CaseFolding.txt", self._read_case_folding),
                              ("NameAliases.txt", self._read_aliases),
                              ("EquivalentUnifiedIdeograph.txt", self._read_equivalent)):
            path = os.path.join(directory, fname)
            lines = _lines(path)
            versions.add(_header_version(lines, path))
            reader(lines)
        if len(versions) != 1:
            raise DataError("the Unicode data files name different versions: %s"
                            % ", ".join(sorted(versions)))
        self.version = versions.pop()
        self.by_name = {n: cp for cp, n in self.name.items() if n}

    def _read_unicode_data(self, path):
        first = None
        for line in _lines(path):
            f = line.split(";")
            if len(f) != 15:
                raise DataError("unreadable line of %s: %r" % (path, line))
            cp = int(f[0], 16)
            if f[1].endswith(", First>"):
                first = cp
                continue
            if f[1].endswith(", Last>"):
                for c in range(first, cp + 1):   # a range: no names, no decompositions
                    self.category[c], self.ccc[c], self.name[c] = f[2], int(f[3]), ""
                continue
            self.category[cp], self.ccc[cp] = f[2], int(f[3])
            self.name[cp] = "" if f[1].startswith("<") else f[1]
            if f[10]:
                self.old_name[cp] = f[10]
            if f[5]:
                parts = f[5].split()
                tag = parts.pop(0) if parts[0].startswith("<") else None
                self.decomposition[cp] = (tag, [int(p, 16) for p in parts])

    def _read_case_folding(self, lines):
        for line in lines:
            line = line.split("#")[0].strip()
            if not line:
                continue
            cp, status, mapping = [x.strip() for x in line.split(";")[:3]]
            if status in ("C", "F"):
                self.casefold[int(cp, 16)] = [int(x, 16) for x in mapping.split()]

    def _read_aliases(self, lines):
        for line in lines:
            line = line.split("#")[0].strip()
            if line:
                cp, alias, kind = line.split(";")
                self.aliases.setdefault(int(cp, 16), []).append((alias, kind))

    def _read_equivalent(self, lines):
        for line in lines:
            line = line.split("#")[0].strip()
            if line:
                cps, target = [x.strip() for x in line.split(";")]
                lo, _, hi = cps.partition("..")
                for cp in range(int(lo, 16), int(hi or lo, 16) + 1):
                    self.equivalent_unified[cp] = int(target, 16)

    def nfkd(self, cp):
        """The full compatibility decomposition (Hangul syllables excepted:
        their jamo have no Big5 codes), marks kept, in stored order."""
        tag_values = self.decomposition.get(cp)
        if tag_values is None:
            return [cp]
        out = []
        for v in tag_values[1]:
            out += self.nfkd(v)
        return out


# --- Unihan ------------------------------------------------------------------

UNIHAN_VARIANTS = ("kTraditionalVariant", "kSemanticVariant", "kZVariant",
                   "kSpecializedSemanticVariant", "kSimplifiedVariant")


class Unihan:
    """variants: {cp: {property: [cps]}} for the variant properties and
    kCompatibilityVariant; frequency: {cp: kFrequency (1 most frequent .. 5)};
    version: the Unicode version the files name."""

    def __init__(self, directory=UNICODE_DIR):
        self.variants, self.frequency = {}, {}
        versions = set()
        wanted = {"Unihan_Variants.txt.bz2": set(UNIHAN_VARIANTS),
                  "Unihan_IRGSources.txt.bz2": {"kCompatibilityVariant"},
                  "Unihan_DictionaryLikeData.txt.bz2": {"kFrequency"}}
        for fname, props in wanted.items():
            path = os.path.join(directory, fname)
            lines = _lines(path)
            versions.add(_header_version(lines, path))
            for line in lines:
                if line.startswith("#") or not line:
                    continue
                cp, prop, value = line.split("\t")
                if prop not in props:
                    continue
                cp = int(cp[2:], 16)
                if prop == "kFrequency":
                    self.frequency[cp] = int(value)
                else:
                    # "U+8AAA<kMatthews,kMeyerWempe U+8AAC": the code points, in order.
                    self.variants.setdefault(cp, {})[prop] = [
                        int(v, 16) for v in re.findall(r"U\+([0-9A-F]+)", value)]
        if len(versions) != 1:
            raise DataError("the Unihan files name different versions: %s"
                            % ", ".join(sorted(versions)))
        self.version = versions.pop()

    def get(self, cp, prop):
        return self.variants.get(cp, {}).get(prop, [])


# --- CLDR transforms ---------------------------------------------------------

ARROWS = {"\u2192": "forward", "\u2194": "both", "\u2190": "backward"}
# Characters with a meaning in transform rules when not quoted or escaped:
# contexts, sets, variables, anchors, segments, quantifiers.
SPECIAL = set("{}[]$|^@&*+?()=<>:;")


def _tokens(text):
    """The rule text as (character, literal) pairs: literal when quoted or
    escaped. Whitespace outside quotes is dropped."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if c == "\\" and i + 1 < n:
            if text[i + 1] == "u" and re.fullmatch(r"[0-9A-Fa-f]{4}", text[i + 2:i + 6]):
                out.append((chr(int(text[i + 2:i + 6], 16)), True))
                i += 6
            elif text[i + 1] == "U" and re.fullmatch(r"[0-9A-Fa-f]{8}", text[i + 2:i + 10]):
                out.append((chr(int(text[i + 2:i + 10], 16)), True))
                i += 10
            else:
                out.append((text[i + 1], True))
                i += 2
        elif c == "'":
            # '' is a quote; inside quotes too.
            if text.startswith("''", i):
                out.append(("'", True))
                i += 2
                continue
            j, quoted = i + 1, []
            while True:
                end = text.find("'", j)
                if end == -1:
                    raise ValueError("unterminated quote")
                quoted.append(text[j:end])
                if not text.startswith("''", end):
                    break
                quoted.append("'")
                j = end + 2
            out += [(ch, True) for ch in "".join(quoted)]
            i = end + 1
        elif c.isspace():
            i += 1
        else:
            out.append((c, False))
            i += 1
    return out


def _strip_comment(line):
    """The line without its comment: '#' outside quotes and escapes."""
    quoted, i = False, 0
    while i < len(line):
        c = line[i]
        if c == "\\" and not quoted:
            i += 2
            continue
        if c == "'":
            quoted = not quoted
        elif c == "#" and not quoted:
            return line[:i]
        i += 1
    return line


def forward_single_character_rules(rule_text):
    """{cp: [cps]}: the forward rules of a transform whose source is one
    character with no context, the first such rule for a character winning as
    it does when the transform runs. Rules with contexts, sets, variables or
    filters, and backward-only rules, are left out."""
    rules = {}
    for line in rule_text.splitlines():
        line = _strip_comment(line).strip()
        if not line or line.startswith("::") or line.startswith("$"):
            continue
        for rule in line.split(";"):
            try:
                toks = _tokens(rule)
            except ValueError:
                continue
            ops = [i for i, (c, lit) in enumerate(toks) if not lit and c in ARROWS]
            if len(ops) != 1:
                continue
            op = toks[ops[0]][0]
            source, target = toks[:ops[0]], toks[ops[0] + 1:]
            if ARROWS[op] == "backward":
                continue
            if any(not lit and c in SPECIAL for c, lit in source + target):
                continue
            if len(source) != 1:
                continue
            cp = ord(source[0][0])
            rules.setdefault(cp, [ord(c) for c, _ in target])
    return rules


def _transform_rules(path):
    try:
        root = ET.parse(path).getroot()
    except (OSError, ET.ParseError) as e:
        raise DataError("cannot read %s: %s" % (path, e)) from e
    texts = [t.text or "" for t in root.iter("tRule")]
    if not texts:
        raise DataError("%s has no rules" % path)
    return "\n".join(texts)


class CLDR:
    """simplified_traditional, latin_ascii: {cp: [cps]} (see
    forward_single_character_rules); version: "41"."""

    def __init__(self, directory=CLDR_DIR):
        transforms = os.path.join(directory, "transforms")
        self.simplified_traditional = forward_single_character_rules(
            _transform_rules(os.path.join(transforms, "Simplified-Traditional.xml")))
        self.latin_ascii = forward_single_character_rules(
            _transform_rules(os.path.join(transforms, "Latin-ASCII.xml")))
        dtd = os.path.join(directory, "dtd", "ldml.dtd")
        m = re.search(r'cldrVersion\s+CDATA\s+#FIXED\s+"([^"]+)"', "\n".join(_lines(dtd)))
        if not m:
            raise DataError("%s names no CLDR version" % dtd)
        self.version = m.group(1)
