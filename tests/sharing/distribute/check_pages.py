"""Parses HTML pages with html5lib and checks that every link and image names an existing file.

Usage: check_pages.py PAGE...  Prints one line per broken reference; exit status 1 when any.
"""
import os
import sys
import urllib.parse

import html5lib


def target(page, ref):
    url = urllib.parse.urlsplit(ref)
    if url.scheme == "file":
        return urllib.parse.unquote(url.path)
    if url.scheme:
        return None
    return os.path.join(os.path.dirname(page), urllib.parse.unquote(url.path))


def main():
    broken, checked = [], 0
    for page in sys.argv[1:]:
        with open(page, "rb") as f:
            doc = html5lib.parse(f, namespaceHTMLElements=False)
        refs = [a.get("href") for a in doc.iter("a")] + [i.get("src") for i in doc.iter("img")]
        for ref in refs:
            path = target(page, ref or "")
            checked += 1
            if path is None or not os.path.isfile(path):
                broken.append(f"{page}: {ref}")
    print("\n".join(broken) if broken else f"{checked} references resolve")
    return 1 if broken else 0


sys.exit(main())
