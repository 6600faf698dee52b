#!/usr/bin/env python3
"""Compares the first translations of two starter bases (word exchange files).

For the first N words of the new base (its frequency order), counts how many start
their translation with another item than in the old base, and prints a random sample
of the changed ones as a table to judge by eye.

    compare-first-translations.py OLD.csve NEW.csve [--top 1000] [--sample 100] [--seed 1]
"""
import argparse
import random
import sys


def read_base(path):
    """Word -> translation, in the file's order."""
    words = {}
    with open(path, encoding="utf-8-sig", newline="") as f:
        for line in f.read().split("\r\n"):
            if not line:
                continue
            fields = line.split(";")
            if len(fields) < 4:
                sys.exit(f"{path}: not a word exchange line: {line[:60]!r}")
            words.setdefault(fields[0], fields[3])
    return words


def first_item(translation):
    return translation.split(", ")[0]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--top", type=int, default=1000)
    parser.add_argument("--sample", type=int, default=100)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()

    old = read_base(args.old)
    new = read_base(args.new)
    top = list(new)[: args.top]
    changed = []
    missing = 0
    for word in top:
        if word not in old:
            missing += 1
            continue
        if first_item(old[word]) != first_item(new[word]):
            changed.append(word)
    print(f"{len(top)} words compared, {len(changed)} first translations changed, "
          f"{missing} not in the old base")
    sample = random.Random(args.seed).sample(changed, min(args.sample, len(changed)))
    sample.sort(key=top.index)
    print()
    print("| rank | word | before | after | judgement |")
    print("|---|---|---|---|---|")
    for word in sample:
        print(f"| {top.index(word) + 1} | {word} | {old[word]} | {new[word]} | |")


if __name__ == "__main__":
    main()
