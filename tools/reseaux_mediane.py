#!/usr/bin/python3
"""Writes src/filtres/mediane_reseaux.h: the min/max networks of the fast median.

Usage: /usr/bin/python3 tools/reseaux_mediane.py > src/filtres/mediane_reseaux.h

The fast median sorts each column of its K x K window first (K = 3, 5, 7;
one sort per byte position, shared by the K windows that hold the column),
then takes the median of the K sorted columns with a selection network:
the columns merged by Batcher's odd-even merge (or their rank rows sorted
and the candidates of the sorted matrix merged, whichever needs fewer
operations), every minimum and maximum the median does not depend on
dropped; for K = 3 the classic median of the columns' three extremes and
middles. Each network is checked here before it is written: the column
sorts on every 0-1 input, the selections on random column-sorted windows
of small values and on every column-sorted 0-1 window for K = 3 and 5.
"""
import itertools
import random
import sys

# The best known sorting networks for 2 to 7 values (1, 3, 5, 9, 12 and 16
# comparators): 3, 5 and 7 sort a window's columns, 2, 4 and 6 the rows two
# windows one row apart share.
TRI = {
    2: [(0, 1)],
    4: [(0, 1), (2, 3), (0, 2), (1, 3), (1, 2)],
    6: [(0, 5), (1, 3), (2, 4), (1, 2), (3, 4), (0, 3), (2, 5), (0, 1), (2, 3), (4, 5), (1, 2), (3, 4)],
    3: [(1, 2), (0, 2), (0, 1)],
    5: [(0, 1), (3, 4), (2, 4), (2, 3), (0, 3), (0, 2), (1, 4), (1, 3), (1, 2)],
    7: [(1, 2), (3, 4), (5, 6), (0, 2), (3, 5), (4, 6), (0, 1), (4, 5), (2, 6), (0, 4), (1, 5), (0, 3),
        (2, 5), (1, 3), (2, 4), (2, 3)],
}


class Graphe:
    """Minimums and maximums of the inputs, each computed once."""

    def __init__(self):
        self.noeuds = []
        self.memo = {}

    def entree(self, nom):
        self.noeuds.append(("in", nom, None))
        return len(self.noeuds) - 1

    def op(self, o, a, b):
        if a == b:
            return a
        a, b = min(a, b), max(a, b)
        if (o, a, b) not in self.memo:
            self.noeuds.append((o, a, b))
            self.memo[(o, a, b)] = len(self.noeuds) - 1
        return self.memo[(o, a, b)]

    def echange(self, a, b):
        return self.op("min", a, b), self.op("max", a, b)

    def valeurs(self, env):
        v = []
        for o, a, b in self.noeuds:
            v.append(env[a] if o == "in" else (min if o == "min" else max)(v[a], v[b]))
        return v

    def utiles(self, sortie):
        vus, pile = set(), [sortie]
        while pile:
            x = pile.pop()
            if x in vus:
                continue
            vus.add(x)
            o, a, b = self.noeuds[x]
            if o != "in":
                pile += [a, b]
        return vus


def fusion(g, a, b):
    """Batcher's odd-even merge of two sorted lists of any lengths."""
    if not a or not b:
        return list(a or b)
    if len(a) == 1 and len(b) == 1:
        return list(g.echange(a[0], b[0]))
    e = fusion(g, a[0::2], b[0::2])
    o = fusion(g, a[1::2], b[1::2])
    r, i = [e[0]], 0
    while i < len(o) or i + 1 < len(e):
        if i < len(o) and i + 1 < len(e):
            r += list(g.echange(o[i], e[i + 1]))
        else:
            r.append(o[i] if i < len(o) else e[i + 1])
        i += 1
    return r


def fusion_arbre(g, listes):
    while len(listes) > 1:
        suite = [fusion(g, listes[i], listes[i + 1]) for i in range(0, len(listes) - 1, 2)]
        if len(listes) % 2:
            suite.append(listes[-1])
        listes = suite
    return listes[0]


def tri(g, l):
    if len(l) <= 1:
        return list(l)
    return fusion(g, tri(g, l[: len(l) // 2]), tri(g, l[len(l) // 2:]))


def selection(k, facon):
    g = Graphe()
    col = [[g.entree((j, i)) for i in range(k)] for j in range(k)]  # column j, rank i
    m = k * k // 2 + 1  # the median's rank, from 1
    if facon == "colonnes":
        return g, fusion_arbre(g, col)[m - 1]
    # Rank rows sorted: the matrix is then sorted along both axes, and only
    # the elements with at most m - 1 others surely below and above remain.
    rangs = [tri(g, [col[j][i] for j in range(k)]) for i in range(k)]
    dessous, parts = 0, []
    for i in range(k):
        part = []
        for j in range(k):
            if (i + 1) * (j + 1) <= m and (k - i) * (k - j) <= m:
                part.append(rangs[i][j])
            elif (k - i) * (k - j) > m:
                dessous += 1
        parts.append(part)
    return g, fusion_arbre(g, [p for p in parts if p])[m - 1 - dessous]


def trois():
    """The classic 3 x 3: the largest of the minimums, the median of the
    middles and the smallest of the maximums, and their median (12)."""
    g = Graphe()
    c = [[g.entree((j, i)) for i in range(3)] for j in range(3)]
    def med3(a, b, x):
        return g.op("max", g.op("min", a, b), g.op("min", g.op("max", a, b), x))
    bas = g.op("max", g.op("max", c[0][0], c[1][0]), c[2][0])
    haut = g.op("min", g.op("min", c[0][2], c[1][2]), c[2][2])
    return g, med3(bas, med3(c[0][1], c[1][1], c[2][1]), haut)


def taille(g, s):
    return sum(1 for x in g.utiles(s) if g.noeuds[x][0] != "in")


def verifier_tri(k):
    for bits in itertools.product((0, 1), repeat=k):
        v = list(bits)
        for a, b in TRI[k]:
            v[a], v[b] = min(v[a], v[b]), max(v[a], v[b])
        assert v == sorted(bits), (k, bits)


def fenetres_01(k):
    for zeros in itertools.product(range(k + 1), repeat=k):
        yield [[0] * z + [1] * (k - z) for z in zeros]


def verifier_selection(k, g, s):
    essais = list(fenetres_01(k)) if k <= 5 else []
    rnd = random.Random(k)
    essais += [[sorted(rnd.randrange(6) for _ in range(k)) for _ in range(k)] for _ in range(20000)]
    for cols in essais:
        v = g.valeurs({(j, i): cols[j][i] for j in range(k) for i in range(k)})
        assert v[s] == sorted(sum(cols, []))[k * k // 2], (k, cols)


def ecrire(k, g, s):
    utiles = g.utiles(s)
    nom = {}
    lignes = []
    for x in sorted(utiles):
        o, a, b = g.noeuds[x]
        if o == "in":
            nom[x] = f"c[{a[0]}][{a[1]}]"
        else:
            nom[x] = f"t{len(lignes)}"
            lignes.append(f"    const V {nom[x]} = {'MIN_OCTETS' if o == 'min' else 'MAX_OCTETS'}({nom[a]}, {nom[b]});")
    print(f"// Median of the {k * k} values of {k} sorted columns: c[j][i] is the value of rank i")
    print(f"// (from 0, ascending) in column j; {len(lignes)} minimums and maximums.")
    print("template <class V>")
    print(f"ATELIER_CORPS V mediane_colonnes_{k}(const V (&c)[{k}][{k}]) {{")
    print("\n".join(lignes))
    print(f"    return {nom[s]};")
    print("}")
    print()


def main():
    print("// Written by tools/reseaux_mediane.py, which checks every network before it")
    print("// writes it; run it again rather than editing this file.")
    print("//")
    print("// MIN_OCTETS and MAX_OCTETS take two values of one type: a byte, or a vector")
    print("// of bytes compared lane by lane (the minimum and maximum of each channel).")
    print("#pragma once")
    print()
    print('#include "filtres/simd.h"')
    print()
    print("#define MIN_OCTETS(a, b) ((a) < (b) ? (a) : (b))")
    print("#define MAX_OCTETS(a, b) ((a) < (b) ? (b) : (a))")
    print()
    print("namespace mediane_reseaux {")
    print()
    for k in (2, 3, 4, 5, 6, 7):
        verifier_tri(k)
        print(f"// Sorts {k} values ascending in place: {len(TRI[k])} exchanges.")
        print("template <class V>")
        print(f"ATELIER_CORPS void trier_{k}(V (&v)[{k}]) {{")
        for a, b in TRI[k]:
            print(f"    {{ const V p = MIN_OCTETS(v[{a}], v[{b}]); v[{b}] = MAX_OCTETS(v[{a}], v[{b}]); v[{a}] = p; }}")
        print("}")
        print()
    for k in (3, 5, 7):
        choix = [selection(k, f) for f in ("colonnes", "rangs")] + ([trois()] if k == 3 else [])
        g, s = min(choix, key=lambda c: taille(*c))
        verifier_selection(k, g, s)
        ecrire(k, g, s)
    print("}  // namespace mediane_reseaux")
    sys.stderr.write("networks checked\n")


if __name__ == "__main__":
    main()
