// Written by tools/reseaux_mediane.py, which checks every network before it
// writes it; run it again rather than editing this file.
//
// MIN_OCTETS and MAX_OCTETS take two values of one type: a byte, or a vector
// of bytes compared lane by lane (the minimum and maximum of each channel).
#pragma once

#include "filtres/simd.h"

// A macro argument appears twice in the expansion, so pass variables or array elements, not an
// expression with a side effect. The comparison needs unsigned bytes or unsigned lanes: read as a
// signed byte, 200 would be -56 and sort below 100.
#define MIN_OCTETS(a, b) ((a) < (b) ? (a) : (b))
// Makes the same a < b test as MIN_OCTETS with the results swapped, so the two together keep both
// values of a pair: 7 and 3 give 3 and 7, and equal values give that value twice. The trier_
// functions hold the minimum in p until the maximum is stored, because both must read the two old
// values.
#define MAX_OCTETS(a, b) ((a) < (b) ? (b) : (a))

namespace mediane_reseaux {

// Sorts 2 values ascending in place: 1 exchanges.
template <class V>
ATELIER_CORPS void trier_2(V (&v)[2]) {
    { const V p = MIN_OCTETS(v[0], v[1]); v[1] = MAX_OCTETS(v[0], v[1]); v[0] = p; }
}

// Sorts 3 values ascending in place: 3 exchanges.
template <class V>
ATELIER_CORPS void trier_3(V (&v)[3]) {
    { const V p = MIN_OCTETS(v[1], v[2]); v[2] = MAX_OCTETS(v[1], v[2]); v[1] = p; }
    { const V p = MIN_OCTETS(v[0], v[2]); v[2] = MAX_OCTETS(v[0], v[2]); v[0] = p; }
    { const V p = MIN_OCTETS(v[0], v[1]); v[1] = MAX_OCTETS(v[0], v[1]); v[0] = p; }
}

// Sorts 4 values ascending in place: 5 exchanges.
template <class V>
ATELIER_CORPS void trier_4(V (&v)[4]) {
    { const V p = MIN_OCTETS(v[0], v[1]); v[1] = MAX_OCTETS(v[0], v[1]); v[0] = p; }
    { const V p = MIN_OCTETS(v[2], v[3]); v[3] = MAX_OCTETS(v[2], v[3]); v[2] = p; }
    { const V p = MIN_OCTETS(v[0], v[2]); v[2] = MAX_OCTETS(v[0], v[2]); v[0] = p; }
    { const V p = MIN_OCTETS(v[1], v[3]); v[3] = MAX_OCTETS(v[1], v[3]); v[1] = p; }
    { const V p = MIN_OCTETS(v[1], v[2]); v[2] = MAX_OCTETS(v[1], v[2]); v[1] = p; }
}

// Sorts 5 values ascending in place: 9 exchanges.
template <class V>
ATELIER_CORPS void trier_5(V (&v)[5]) {
    { const V p = MIN_OCTETS(v[0], v[1]); v[1] = MAX_OCTETS(v[0], v[1]); v[0] = p; }
    { const V p = MIN_OCTETS(v[3], v[4]); v[4] = MAX_OCTETS(v[3], v[4]); v[3] = p; }
    { const V p = MIN_OCTETS(v[2], v[4]); v[4] = MAX_OCTETS(v[2], v[4]); v[2] = p; }
    { const V p = MIN_OCTETS(v[2], v[3]); v[3] = MAX_OCTETS(v[2], v[3]); v[2] = p; }
    { const V p = MIN_OCTETS(v[0], v[3]); v[3] = MAX_OCTETS(v[0], v[3]); v[0] = p; }
    { const V p = MIN_OCTETS(v[0], v[2]); v[2] = MAX_OCTETS(v[0], v[2]); v[0] = p; }
    { const V p = MIN_OCTETS(v[1], v[4]); v[4] = MAX_OCTETS(v[1], v[4]); v[1] = p; }
    { const V p = MIN_OCTETS(v[1], v[3]); v[3] = MAX_OCTETS(v[1], v[3]); v[1] = p; }
    { const V p = MIN_OCTETS(v[1], v[2]); v[2] = MAX_OCTETS(v[1], v[2]); v[1] = p; }
}

// Sorts 6 values ascending in place: 12 exchanges.
template <class V>
ATELIER_CORPS void trier_6(V (&v)[6]) {
    { const V p = MIN_OCTETS(v[0], v[5]); v[5] = MAX_OCTETS(v[0], v[5]); v[0] = p; }
    { const V p = MIN_OCTETS(v[1], v[3]); v[3] = MAX_OCTETS(v[1], v[3]); v[1] = p; }
    { const V p = MIN_OCTETS(v[2], v[4]); v[4] = MAX_OCTETS(v[2], v[4]); v[2] = p; }
    { const V p = MIN_OCTETS(v[1], v[2]); v[2] = MAX_OCTETS(v[1], v[2]); v[1] = p; }
    { const V p = MIN_OCTETS(v[3], v[4]); v[4] = MAX_OCTETS(v[3], v[4]); v[3] = p; }
    { const V p = MIN_OCTETS(v[0], v[3]); v[3] = MAX_OCTETS(v[0], v[3]); v[0] = p; }
    { const V p = MIN_OCTETS(v[2], v[5]); v[5] = MAX_OCTETS(v[2], v[5]); v[2] = p; }
    { const V p = MIN_OCTETS(v[0], v[1]); v[1] = MAX_OCTETS(v[0], v[1]); v[0] = p; }
    { const V p = MIN_OCTETS(v[2], v[3]); v[3] = MAX_OCTETS(v[2], v[3]); v[2] = p; }
    { const V p = MIN_OCTETS(v[4], v[5]); v[5] = MAX_OCTETS(v[4], v[5]); v[4] = p; }
    { const V p = MIN_OCTETS(v[1], v[2]); v[2] = MAX_OCTETS(v[1], v[2]); v[1] = p; }
    { const V p = MIN_OCTETS(v[3], v[4]); v[4] = MAX_OCTETS(v[3], v[4]); v[3] = p; }
}

// Sorts 7 values ascending in place: 16 exchanges.
template <class V>
ATELIER_CORPS void trier_7(V (&v)[7]) {
    { const V p = MIN_OCTETS(v[1], v[2]); v[2] = MAX_OCTETS(v[1], v[2]); v[1] = p; }
    { const V p = MIN_OCTETS(v[3], v[4]); v[4] = MAX_OCTETS(v[3], v[4]); v[3] = p; }
    { const V p = MIN_OCTETS(v[5], v[6]); v[6] = MAX_OCTETS(v[5], v[6]); v[5] = p; }
    { const V p = MIN_OCTETS(v[0], v[2]); v[2] = MAX_OCTETS(v[0], v[2]); v[0] = p; }
    { const V p = MIN_OCTETS(v[3], v[5]); v[5] = MAX_OCTETS(v[3], v[5]); v[3] = p; }
    { const V p = MIN_OCTETS(v[4], v[6]); v[6] = MAX_OCTETS(v[4], v[6]); v[4] = p; }
    { const V p = MIN_OCTETS(v[0], v[1]); v[1] = MAX_OCTETS(v[0], v[1]); v[0] = p; }
    { const V p = MIN_OCTETS(v[4], v[5]); v[5] = MAX_OCTETS(v[4], v[5]); v[4] = p; }
    { const V p = MIN_OCTETS(v[2], v[6]); v[6] = MAX_OCTETS(v[2], v[6]); v[2] = p; }
    { const V p = MIN_OCTETS(v[0], v[4]); v[4] = MAX_OCTETS(v[0], v[4]); v[0] = p; }
    { const V p = MIN_OCTETS(v[1], v[5]); v[5] = MAX_OCTETS(v[1], v[5]); v[1] = p; }
    { const V p = MIN_OCTETS(v[0], v[3]); v[3] = MAX_OCTETS(v[0], v[3]); v[0] = p; }
    { const V p = MIN_OCTETS(v[2], v[5]); v[5] = MAX_OCTETS(v[2], v[5]); v[2] = p; }
    { const V p = MIN_OCTETS(v[1], v[3]); v[3] = MAX_OCTETS(v[1], v[3]); v[1] = p; }
    { const V p = MIN_OCTETS(v[2], v[4]); v[4] = MAX_OCTETS(v[2], v[4]); v[2] = p; }
    { const V p = MIN_OCTETS(v[2], v[3]); v[3] = MAX_OCTETS(v[2], v[3]); v[2] = p; }
}

// Median of the 9 values of 3 sorted columns: c[j][i] is the value of rank i
// (from 0, ascending) in column j; 12 minimums and maximums.
template <class V>
ATELIER_CORPS V mediane_colonnes_3(const V (&c)[3][3]) {
    // t1 becomes the largest of the three column minimums. The other two can be dropped: each is
    // no greater than the rest of its own column (2 values) nor than the whole column of the
    // largest minimum (3 values), so at least 5 of the other 8 values are at or above it, while
    // the median needs only 4. This holds only if the columns arrive sorted.
    const V t0 = MAX_OCTETS(c[0][0], c[1][0]);
    const V t1 = MAX_OCTETS(c[2][0], t0);
    // The mirror case: t3 is the smallest of the three column maximums. Each of the other two has
    // at least 5 values at or below it, so it can be dropped from the top. Two values leave at
    // each end, which keeps the median in the middle of what remains.
    const V t2 = MIN_OCTETS(c[0][2], c[1][2]);
    const V t3 = MIN_OCTETS(c[2][2], t2);
    // Median of the three middle values in four operations: order the first two, cap the third by
    // the larger, then take the larger of that and the smaller. Middles 5, 3 and 7 give t4 = 3, t5
    // = 5, t6 = 5 and t7 = 5. The smallest and largest middles are dropped, one from each end.
    const V t4 = MIN_OCTETS(c[0][1], c[1][1]);
    const V t5 = MAX_OCTETS(c[0][1], c[1][1]);
    const V t6 = MIN_OCTETS(c[2][1], t5);
    const V t7 = MAX_OCTETS(t4, t6);
    // The answer is the median of t1, t7 and t3, found by the same four operations. Columns (1, 5,
    // 9), (2, 3, 4) and (6, 7, 8) give t1 = 6, t7 = 5 and t3 = 4, then t8 = 5, t9 = 6, t10 = 4 and
    // t11 = 5, the middle of 1 to 9. t1 may exceed t3, as here, so no order between them can be
    // assumed.
    const V t8 = MIN_OCTETS(t1, t7);
    const V t9 = MAX_OCTETS(t1, t7);
    const V t10 = MIN_OCTETS(t3, t9);
    const V t11 = MAX_OCTETS(t8, t10);
    return t11;
}

// Median of the 25 values of 5 sorted columns: c[j][i] is the value of rank i
// (from 0, ascending) in column j; 132 minimums and maximums.
template <class V>
ATELIER_CORPS V mediane_colonnes_5(const V (&c)[5][5]) {
    // The first half of the network sorts values of equal rank across the columns, keeping only
    // those that can still be the median. Sorting across leaves the columns sorted, so an entry
    // with r ranks before it down and k across has at least (5 - r)(5 - k) - 1 others at or above
    // it, and can go once that reaches 13. Of the five minimums only the two largest stay, t11 <=
    // t12. Minimums 4, 1, 3, 5, 2 give t9 = 5, t10 = 4, then t11 = 4 and t12 = 5.
    const V t0 = MIN_OCTETS(c[0][0], c[1][0]);
    const V t1 = MAX_OCTETS(c[0][0], c[1][0]);
    const V t2 = MIN_OCTETS(c[3][0], c[4][0]);
    const V t3 = MAX_OCTETS(c[3][0], c[4][0]);
    const V t4 = MIN_OCTETS(c[2][0], t2);
    const V t5 = MAX_OCTETS(c[2][0], t2);
    const V t6 = MIN_OCTETS(t3, t5);
    const V t7 = MAX_OCTETS(t3, t5);
    const V t8 = MAX_OCTETS(t0, t4);
    const V t9 = MAX_OCTETS(t7, t8);
    const V t10 = MAX_OCTETS(t1, t6);
    const V t11 = MIN_OCTETS(t9, t10);
    const V t12 = MAX_OCTETS(t9, t10);
    // The five values of rank 1 go through the same steps, but three survive: t26 <= t27 <= t28,
    // the largest three. The second smallest is dropped too, since (5 - 1)(5 - 1) - 1 = 15 others
    // are at or above it; the third has only 11 guaranteed and must stay.
    const V t13 = MIN_OCTETS(c[0][1], c[1][1]);
    const V t14 = MAX_OCTETS(c[0][1], c[1][1]);
    const V t15 = MIN_OCTETS(c[3][1], c[4][1]);
    const V t16 = MAX_OCTETS(c[3][1], c[4][1]);
    const V t17 = MIN_OCTETS(c[2][1], t15);
    const V t18 = MAX_OCTETS(c[2][1], t15);
    const V t19 = MIN_OCTETS(t16, t18);
    const V t20 = MAX_OCTETS(t16, t18);
    const V t21 = MAX_OCTETS(t13, t17);
    const V t22 = MIN_OCTETS(t20, t21);
    const V t23 = MAX_OCTETS(t20, t21);
    const V t24 = MIN_OCTETS(t14, t19);
    const V t25 = MAX_OCTETS(t14, t19);
    const V t26 = MAX_OCTETS(t22, t24);
    const V t27 = MIN_OCTETS(t23, t25);
    const V t28 = MAX_OCTETS(t23, t25);
    // From the column medians, only the smallest and the largest are dropped, leaving t42 <= t43
    // <= t44. The missing partners of t37 and t44 are those two extremes. Column medians 4, 1, 3,
    // 5, 2 give t38 = 2, t39 = 5, t40 = 3 and t41 = 4, hence 2, 3 and 4.
    const V t29 = MIN_OCTETS(c[0][2], c[1][2]);
    const V t30 = MAX_OCTETS(c[0][2], c[1][2]);
    const V t31 = MIN_OCTETS(c[3][2], c[4][2]);
    const V t32 = MAX_OCTETS(c[3][2], c[4][2]);
    const V t33 = MIN_OCTETS(c[2][2], t31);
    const V t34 = MAX_OCTETS(c[2][2], t31);
    const V t35 = MIN_OCTETS(t32, t34);
    const V t36 = MAX_OCTETS(t32, t34);
    const V t37 = MAX_OCTETS(t29, t33);
    const V t38 = MIN_OCTETS(t36, t37);
    const V t39 = MAX_OCTETS(t36, t37);
    const V t40 = MIN_OCTETS(t30, t35);
    const V t41 = MAX_OCTETS(t30, t35);
    const V t42 = MIN_OCTETS(t38, t40);
    const V t43 = MAX_OCTETS(t38, t40);
    const V t44 = MIN_OCTETS(t39, t41);
    // From rank 3 on the cut is at the other end, mirroring rank 1: the two largest are dropped
    // and the three smallest stay, t53 <= t57 <= t58. Minimums therefore replace the maximums that
    // closed the rank 1 block.
    const V t45 = MIN_OCTETS(c[0][3], c[1][3]);
    const V t46 = MAX_OCTETS(c[0][3], c[1][3]);
    const V t47 = MIN_OCTETS(c[3][3], c[4][3]);
    const V t48 = MAX_OCTETS(c[3][3], c[4][3]);
    const V t49 = MIN_OCTETS(c[2][3], t47);
    const V t50 = MAX_OCTETS(c[2][3], t47);
    const V t51 = MIN_OCTETS(t48, t50);
    const V t52 = MAX_OCTETS(t48, t50);
    const V t53 = MIN_OCTETS(t45, t49);
    const V t54 = MAX_OCTETS(t45, t49);
    const V t55 = MIN_OCTETS(t52, t54);
    const V t56 = MIN_OCTETS(t46, t51);
    const V t57 = MIN_OCTETS(t55, t56);
    const V t58 = MAX_OCTETS(t55, t56);
    // Of the five column maximums the two smallest stay, t67 <= t71. The cuts now total 3 + 2 + 1
    // = 6 values below and 1 + 2 + 3 = 6 above, so the median of 25 is the median of the 13 left,
    // rank 6 from 0. Keeping a different number at either end would shift that rank.
    const V t59 = MIN_OCTETS(c[0][4], c[1][4]);
    const V t60 = MAX_OCTETS(c[0][4], c[1][4]);
    const V t61 = MIN_OCTETS(c[3][4], c[4][4]);
    const V t62 = MAX_OCTETS(c[3][4], c[4][4]);
    const V t63 = MIN_OCTETS(c[2][4], t61);
    const V t64 = MAX_OCTETS(c[2][4], t61);
    const V t65 = MIN_OCTETS(t62, t64);
    const V t66 = MAX_OCTETS(t62, t64);
    const V t67 = MIN_OCTETS(t59, t63);
    const V t68 = MAX_OCTETS(t59, t63);
    const V t69 = MIN_OCTETS(t66, t68);
    const V t70 = MIN_OCTETS(t60, t65);
    const V t71 = MIN_OCTETS(t69, t70);
    // Merges the sorted pair t11, t12 with the sorted triple t26, t27, t28. Entries of even
    // position are merged apart from those of odd position, then neighbours are exchanged. The
    // result ascends as t72, t78, t79, t80, t81, an order the variable numbers do not make
    // obvious.
    const V t72 = MIN_OCTETS(t11, t26);
    const V t73 = MAX_OCTETS(t11, t26);
    const V t74 = MIN_OCTETS(t28, t73);
    const V t75 = MAX_OCTETS(t28, t73);
    const V t76 = MIN_OCTETS(t12, t27);
    const V t77 = MAX_OCTETS(t12, t27);
    const V t78 = MIN_OCTETS(t74, t76);
    const V t79 = MAX_OCTETS(t74, t76);
    const V t80 = MIN_OCTETS(t75, t77);
    const V t81 = MAX_OCTETS(t75, t77);
    // Merges the survivors of ranks 2 and 3, three each, in the same way. Read the sorted six as
    // t82, t90, t91, t92, t93, t85: t85 is the largest although it is computed early, because it
    // is already the greater of the two lists' last values.
    const V t82 = MIN_OCTETS(t42, t53);
    const V t83 = MAX_OCTETS(t42, t53);
    const V t84 = MIN_OCTETS(t44, t58);
    const V t85 = MAX_OCTETS(t44, t58);
    const V t86 = MIN_OCTETS(t83, t84);
    const V t87 = MAX_OCTETS(t83, t84);
    const V t88 = MIN_OCTETS(t43, t57);
    const V t89 = MAX_OCTETS(t43, t57);
    const V t90 = MIN_OCTETS(t86, t88);
    const V t91 = MAX_OCTETS(t86, t88);
    const V t92 = MIN_OCTETS(t87, t89);
    const V t93 = MAX_OCTETS(t87, t89);
    // Starts merging the sorted five with the sorted six, with the even positions first: t72, t79,
    // t81 against t82, t91, t93. They come out ascending as t94, t102, t103, t104, t105, t97.
    const V t94 = MIN_OCTETS(t72, t82);
    const V t95 = MAX_OCTETS(t72, t82);
    const V t96 = MIN_OCTETS(t81, t93);
    const V t97 = MAX_OCTETS(t81, t93);
    const V t98 = MIN_OCTETS(t95, t96);
    const V t99 = MAX_OCTETS(t95, t96);
    const V t100 = MIN_OCTETS(t79, t91);
    const V t101 = MAX_OCTETS(t79, t91);
    const V t102 = MIN_OCTETS(t98, t100);
    const V t103 = MAX_OCTETS(t98, t100);
    const V t104 = MIN_OCTETS(t99, t101);
    const V t105 = MAX_OCTETS(t99, t101);
    // Merges the odd positions, t78 and t80 against t90, t92 and t85. They come out ascending as
    // t106, t112, t113, t114, t115, ready to be interleaved with the even ones.
    const V t106 = MIN_OCTETS(t78, t90);
    const V t107 = MAX_OCTETS(t78, t90);
    const V t108 = MIN_OCTETS(t85, t107);
    const V t109 = MAX_OCTETS(t85, t107);
    const V t110 = MIN_OCTETS(t80, t92);
    const V t111 = MAX_OCTETS(t80, t92);
    const V t112 = MIN_OCTETS(t108, t110);
    const V t113 = MAX_OCTETS(t108, t110);
    const V t114 = MIN_OCTETS(t109, t111);
    const V t115 = MAX_OCTETS(t109, t111);
    // The last exchanges of the merge of 11. Call the sorted result s0 to s10: t94 is s0, t116 is
    // s1, t117 to t120 are s3 to s6, t121 is s8 and t122 is s9. The ranks s2, s7 and s10 are not
    // computed, since nothing after this reads them, so these pairs are not all complete
    // exchanges.
    const V t116 = MIN_OCTETS(t102, t106);
    const V t117 = MIN_OCTETS(t103, t112);
    const V t118 = MAX_OCTETS(t103, t112);
    const V t119 = MIN_OCTETS(t104, t113);
    const V t120 = MAX_OCTETS(t104, t113);
    const V t121 = MAX_OCTETS(t105, t114);
    const V t122 = MIN_OCTETS(t97, t115);
    // Only t67 and t71 remain to be placed among the 11, and just rank 6 of the 13 is wanted. t126
    // works out as t67 held between s4 and s6: at least s4, at most s6. The steps through s0 and
    // s8 do not move that result, since s0 <= s4 and s8 >= s6.
    const V t123 = MAX_OCTETS(t67, t94);
    const V t124 = MIN_OCTETS(t121, t123);
    const V t125 = MAX_OCTETS(t118, t124);
    const V t126 = MIN_OCTETS(t120, t125);
    // Likewise t130 is t71 held between s3 and s5. The bounds sit one rank lower than for t67
    // because t71 is the second of the pair, with t67 already at or below it.
    const V t127 = MAX_OCTETS(t71, t116);
    const V t128 = MIN_OCTETS(t122, t127);
    const V t129 = MIN_OCTETS(t119, t128);
    const V t130 = MAX_OCTETS(t117, t129);
    // The larger of the two bounded values is the median. With s0 to s10 equal to 0, 10, ... 100,
    // t67 = 15 and t71 = 95, t126 is 40 and t130 is 50, so the result is 50: in 0, 10, 15, 20, 30,
    // 40, 50 it is rank 6. If both were below s0 the result would be s4, and if both were above
    // s10, s6.
    const V t131 = MAX_OCTETS(t126, t130);
    return t131;
}

// Median of the 49 values of 7 sorted columns: c[j][i] is the value of rank i
// (from 0, ascending) in column j; 362 minimums and maximums.
template <class V>
ATELIER_CORPS V mediane_colonnes_7(const V (&c)[7][7]) {
    // Unlike the network for 5 columns, this one drops nothing early: it merges columns in pairs
    // and selects at the end. Columns 0 and 1 come first, ranks 0, 2, 4, 6 apart from ranks 1, 3,
    // 5. The even ranks come out ascending as t0, t12 to t17, t9. Columns 1, 3, ... 13 and 2, 4,
    // ... 14 give 1, 2, 5, 6, 9, 10, 13, 14.
    const V t0 = MIN_OCTETS(c[0][0], c[1][0]);
    const V t1 = MAX_OCTETS(c[0][0], c[1][0]);
    const V t2 = MIN_OCTETS(c[0][4], c[1][4]);
    const V t3 = MAX_OCTETS(c[0][4], c[1][4]);
    const V t4 = MIN_OCTETS(t1, t2);
    const V t5 = MAX_OCTETS(t1, t2);
    const V t6 = MIN_OCTETS(c[0][2], c[1][2]);
    const V t7 = MAX_OCTETS(c[0][2], c[1][2]);
    const V t8 = MIN_OCTETS(c[0][6], c[1][6]);
    const V t9 = MAX_OCTETS(c[0][6], c[1][6]);
    const V t10 = MIN_OCTETS(t7, t8);
    const V t11 = MAX_OCTETS(t7, t8);
    const V t12 = MIN_OCTETS(t4, t6);
    const V t13 = MAX_OCTETS(t4, t6);
    const V t14 = MIN_OCTETS(t5, t10);
    const V t15 = MAX_OCTETS(t5, t10);
    const V t16 = MIN_OCTETS(t3, t11);
    const V t17 = MAX_OCTETS(t3, t11);
    // Merges ranks 1, 3 and 5 of the same two columns, ascending as t18, t26 to t29, t21. The
    // columns of the example above give 3, 4, 7, 8, 11, 12.
    const V t18 = MIN_OCTETS(c[0][1], c[1][1]);
    const V t19 = MAX_OCTETS(c[0][1], c[1][1]);
    const V t20 = MIN_OCTETS(c[0][5], c[1][5]);
    const V t21 = MAX_OCTETS(c[0][5], c[1][5]);
    const V t22 = MIN_OCTETS(t19, t20);
    const V t23 = MAX_OCTETS(t19, t20);
    const V t24 = MIN_OCTETS(c[0][3], c[1][3]);
    const V t25 = MAX_OCTETS(c[0][3], c[1][3]);
    const V t26 = MIN_OCTETS(t22, t24);
    const V t27 = MAX_OCTETS(t22, t24);
    const V t28 = MIN_OCTETS(t23, t25);
    const V t29 = MAX_OCTETS(t23, t25);
    // Exchanges each even-rank result after the first with the odd-rank result one place before
    // it, which completes the merge. The 14 values ascend as t0, t30 to t41, t9; in the example
    // t12 = 2 and t18 = 3 stay in order, while t13 = 5 and t26 = 4 swap.
    const V t30 = MIN_OCTETS(t12, t18);
    const V t31 = MAX_OCTETS(t12, t18);
    const V t32 = MIN_OCTETS(t13, t26);
    const V t33 = MAX_OCTETS(t13, t26);
    const V t34 = MIN_OCTETS(t14, t27);
    const V t35 = MAX_OCTETS(t14, t27);
    const V t36 = MIN_OCTETS(t15, t28);
    const V t37 = MAX_OCTETS(t15, t28);
    const V t38 = MIN_OCTETS(t16, t29);
    const V t39 = MAX_OCTETS(t16, t29);
    const V t40 = MIN_OCTETS(t17, t21);
    const V t41 = MAX_OCTETS(t17, t21);
    // Repeats the 42 operations above on columns 2 and 3, so every result number is 42 higher. The
    // sorted 14 are t42, t72 to t83, t51.
    const V t42 = MIN_OCTETS(c[2][0], c[3][0]);
    const V t43 = MAX_OCTETS(c[2][0], c[3][0]);
    const V t44 = MIN_OCTETS(c[2][4], c[3][4]);
    const V t45 = MAX_OCTETS(c[2][4], c[3][4]);
    const V t46 = MIN_OCTETS(t43, t44);
    const V t47 = MAX_OCTETS(t43, t44);
    const V t48 = MIN_OCTETS(c[2][2], c[3][2]);
    const V t49 = MAX_OCTETS(c[2][2], c[3][2]);
    const V t50 = MIN_OCTETS(c[2][6], c[3][6]);
    const V t51 = MAX_OCTETS(c[2][6], c[3][6]);
    const V t52 = MIN_OCTETS(t49, t50);
    const V t53 = MAX_OCTETS(t49, t50);
    const V t54 = MIN_OCTETS(t46, t48);
    const V t55 = MAX_OCTETS(t46, t48);
    const V t56 = MIN_OCTETS(t47, t52);
    const V t57 = MAX_OCTETS(t47, t52);
    const V t58 = MIN_OCTETS(t45, t53);
    const V t59 = MAX_OCTETS(t45, t53);
    const V t60 = MIN_OCTETS(c[2][1], c[3][1]);
    const V t61 = MAX_OCTETS(c[2][1], c[3][1]);
    const V t62 = MIN_OCTETS(c[2][5], c[3][5]);
    const V t63 = MAX_OCTETS(c[2][5], c[3][5]);
    const V t64 = MIN_OCTETS(t61, t62);
    const V t65 = MAX_OCTETS(t61, t62);
    const V t66 = MIN_OCTETS(c[2][3], c[3][3]);
    const V t67 = MAX_OCTETS(c[2][3], c[3][3]);
    const V t68 = MIN_OCTETS(t64, t66);
    const V t69 = MAX_OCTETS(t64, t66);
    const V t70 = MIN_OCTETS(t65, t67);
    const V t71 = MAX_OCTETS(t65, t67);
    const V t72 = MIN_OCTETS(t54, t60);
    const V t73 = MAX_OCTETS(t54, t60);
    const V t74 = MIN_OCTETS(t55, t68);
    const V t75 = MAX_OCTETS(t55, t68);
    const V t76 = MIN_OCTETS(t56, t69);
    const V t77 = MAX_OCTETS(t56, t69);
    const V t78 = MIN_OCTETS(t57, t70);
    const V t79 = MAX_OCTETS(t57, t70);
    const V t80 = MIN_OCTETS(t58, t71);
    const V t81 = MAX_OCTETS(t58, t71);
    const V t82 = MIN_OCTETS(t59, t63);
    const V t83 = MAX_OCTETS(t59, t63);
    // The same again for columns 4 and 5, another 42 higher: t84, t114 to t125, t93. Column 6 has
    // no partner and waits until it joins this list.
    const V t84 = MIN_OCTETS(c[4][0], c[5][0]);
    const V t85 = MAX_OCTETS(c[4][0], c[5][0]);
    const V t86 = MIN_OCTETS(c[4][4], c[5][4]);
    const V t87 = MAX_OCTETS(c[4][4], c[5][4]);
    const V t88 = MIN_OCTETS(t85, t86);
    const V t89 = MAX_OCTETS(t85, t86);
    const V t90 = MIN_OCTETS(c[4][2], c[5][2]);
    const V t91 = MAX_OCTETS(c[4][2], c[5][2]);
    const V t92 = MIN_OCTETS(c[4][6], c[5][6]);
    const V t93 = MAX_OCTETS(c[4][6], c[5][6]);
    const V t94 = MIN_OCTETS(t91, t92);
    const V t95 = MAX_OCTETS(t91, t92);
    const V t96 = MIN_OCTETS(t88, t90);
    const V t97 = MAX_OCTETS(t88, t90);
    const V t98 = MIN_OCTETS(t89, t94);
    const V t99 = MAX_OCTETS(t89, t94);
    const V t100 = MIN_OCTETS(t87, t95);
    const V t101 = MAX_OCTETS(t87, t95);
    const V t102 = MIN_OCTETS(c[4][1], c[5][1]);
    const V t103 = MAX_OCTETS(c[4][1], c[5][1]);
    const V t104 = MIN_OCTETS(c[4][5], c[5][5]);
    const V t105 = MAX_OCTETS(c[4][5], c[5][5]);
    const V t106 = MIN_OCTETS(t103, t104);
    const V t107 = MAX_OCTETS(t103, t104);
    const V t108 = MIN_OCTETS(c[4][3], c[5][3]);
    const V t109 = MAX_OCTETS(c[4][3], c[5][3]);
    const V t110 = MIN_OCTETS(t106, t108);
    const V t111 = MAX_OCTETS(t106, t108);
    const V t112 = MIN_OCTETS(t107, t109);
    const V t113 = MAX_OCTETS(t107, t109);
    const V t114 = MIN_OCTETS(t96, t102);
    const V t115 = MAX_OCTETS(t96, t102);
    const V t116 = MIN_OCTETS(t97, t110);
    const V t117 = MAX_OCTETS(t97, t110);
    const V t118 = MIN_OCTETS(t98, t111);
    const V t119 = MAX_OCTETS(t98, t111);
    const V t120 = MIN_OCTETS(t99, t112);
    const V t121 = MAX_OCTETS(t99, t112);
    const V t122 = MIN_OCTETS(t100, t113);
    const V t123 = MAX_OCTETS(t100, t113);
    const V t124 = MIN_OCTETS(t101, t105);
    const V t125 = MAX_OCTETS(t101, t105);
    // Merges the first two lists of 14 into 28. Their even positions, seven from each list, pass
    // through the 7 + 7 merge used for the columns and ascend as t126, t156 to t167, t135.
    const V t126 = MIN_OCTETS(t0, t42);
    const V t127 = MAX_OCTETS(t0, t42);
    const V t128 = MIN_OCTETS(t37, t79);
    const V t129 = MAX_OCTETS(t37, t79);
    const V t130 = MIN_OCTETS(t127, t128);
    const V t131 = MAX_OCTETS(t127, t128);
    const V t132 = MIN_OCTETS(t33, t75);
    const V t133 = MAX_OCTETS(t33, t75);
    const V t134 = MIN_OCTETS(t41, t83);
    const V t135 = MAX_OCTETS(t41, t83);
    const V t136 = MIN_OCTETS(t133, t134);
    const V t137 = MAX_OCTETS(t133, t134);
    const V t138 = MIN_OCTETS(t130, t132);
    const V t139 = MAX_OCTETS(t130, t132);
    const V t140 = MIN_OCTETS(t131, t136);
    const V t141 = MAX_OCTETS(t131, t136);
    const V t142 = MIN_OCTETS(t129, t137);
    const V t143 = MAX_OCTETS(t129, t137);
    const V t144 = MIN_OCTETS(t31, t73);
    const V t145 = MAX_OCTETS(t31, t73);
    const V t146 = MIN_OCTETS(t39, t81);
    const V t147 = MAX_OCTETS(t39, t81);
    const V t148 = MIN_OCTETS(t145, t146);
    const V t149 = MAX_OCTETS(t145, t146);
    const V t150 = MIN_OCTETS(t35, t77);
    const V t151 = MAX_OCTETS(t35, t77);
    const V t152 = MIN_OCTETS(t148, t150);
    const V t153 = MAX_OCTETS(t148, t150);
    const V t154 = MIN_OCTETS(t149, t151);
    const V t155 = MAX_OCTETS(t149, t151);
    const V t156 = MIN_OCTETS(t138, t144);
    const V t157 = MAX_OCTETS(t138, t144);
    const V t158 = MIN_OCTETS(t139, t152);
    const V t159 = MAX_OCTETS(t139, t152);
    const V t160 = MIN_OCTETS(t140, t153);
    const V t161 = MAX_OCTETS(t140, t153);
    const V t162 = MIN_OCTETS(t141, t154);
    const V t163 = MAX_OCTETS(t141, t154);
    const V t164 = MIN_OCTETS(t142, t155);
    const V t165 = MAX_OCTETS(t142, t155);
    const V t166 = MIN_OCTETS(t143, t147);
    const V t167 = MAX_OCTETS(t143, t147);
    // The odd positions of the two lists, again seven and seven, ascend as t168, t198 to t209,
    // t177. The last entries t9 and t51 belong here, at position 13 of their lists.
    const V t168 = MIN_OCTETS(t30, t72);
    const V t169 = MAX_OCTETS(t30, t72);
    const V t170 = MIN_OCTETS(t38, t80);
    const V t171 = MAX_OCTETS(t38, t80);
    const V t172 = MIN_OCTETS(t169, t170);
    const V t173 = MAX_OCTETS(t169, t170);
    const V t174 = MIN_OCTETS(t34, t76);
    const V t175 = MAX_OCTETS(t34, t76);
    const V t176 = MIN_OCTETS(t9, t51);
    const V t177 = MAX_OCTETS(t9, t51);
    const V t178 = MIN_OCTETS(t175, t176);
    const V t179 = MAX_OCTETS(t175, t176);
    const V t180 = MIN_OCTETS(t172, t174);
    const V t181 = MAX_OCTETS(t172, t174);
    const V t182 = MIN_OCTETS(t173, t178);
    const V t183 = MAX_OCTETS(t173, t178);
    const V t184 = MIN_OCTETS(t171, t179);
    const V t185 = MAX_OCTETS(t171, t179);
    const V t186 = MIN_OCTETS(t32, t74);
    const V t187 = MAX_OCTETS(t32, t74);
    const V t188 = MIN_OCTETS(t40, t82);
    const V t189 = MAX_OCTETS(t40, t82);
    const V t190 = MIN_OCTETS(t187, t188);
    const V t191 = MAX_OCTETS(t187, t188);
    const V t192 = MIN_OCTETS(t36, t78);
    const V t193 = MAX_OCTETS(t36, t78);
    const V t194 = MIN_OCTETS(t190, t192);
    const V t195 = MAX_OCTETS(t190, t192);
    const V t196 = MIN_OCTETS(t191, t193);
    const V t197 = MAX_OCTETS(t191, t193);
    const V t198 = MIN_OCTETS(t180, t186);
    const V t199 = MAX_OCTETS(t180, t186);
    const V t200 = MIN_OCTETS(t181, t194);
    const V t201 = MAX_OCTETS(t181, t194);
    const V t202 = MIN_OCTETS(t182, t195);
    const V t203 = MAX_OCTETS(t182, t195);
    const V t204 = MIN_OCTETS(t183, t196);
    const V t205 = MAX_OCTETS(t183, t196);
    const V t206 = MIN_OCTETS(t184, t197);
    const V t207 = MAX_OCTETS(t184, t197);
    const V t208 = MIN_OCTETS(t185, t189);
    const V t209 = MAX_OCTETS(t185, t189);
    // Interleaves the two halves. The 28 values of columns 0 to 3 ascend as t126, t210 to t235,
    // t177; call them R0 to R27, so that Rk is t(209 + k) for k from 1 to 26.
    const V t210 = MIN_OCTETS(t156, t168);
    const V t211 = MAX_OCTETS(t156, t168);
    const V t212 = MIN_OCTETS(t157, t198);
    const V t213 = MAX_OCTETS(t157, t198);
    const V t214 = MIN_OCTETS(t158, t199);
    const V t215 = MAX_OCTETS(t158, t199);
    const V t216 = MIN_OCTETS(t159, t200);
    const V t217 = MAX_OCTETS(t159, t200);
    const V t218 = MIN_OCTETS(t160, t201);
    const V t219 = MAX_OCTETS(t160, t201);
    const V t220 = MIN_OCTETS(t161, t202);
    const V t221 = MAX_OCTETS(t161, t202);
    const V t222 = MIN_OCTETS(t162, t203);
    const V t223 = MAX_OCTETS(t162, t203);
    const V t224 = MIN_OCTETS(t163, t204);
    const V t225 = MAX_OCTETS(t163, t204);
    const V t226 = MIN_OCTETS(t164, t205);
    const V t227 = MAX_OCTETS(t164, t205);
    const V t228 = MIN_OCTETS(t165, t206);
    const V t229 = MAX_OCTETS(t165, t206);
    const V t230 = MIN_OCTETS(t166, t207);
    const V t231 = MAX_OCTETS(t166, t207);
    const V t232 = MIN_OCTETS(t167, t208);
    const V t233 = MAX_OCTETS(t167, t208);
    const V t234 = MIN_OCTETS(t135, t209);
    const V t235 = MAX_OCTETS(t135, t209);
    // Merges column 6 with the 14 values of columns 4 and 5. The even positions of both lists come
    // first, 4 + 7 values, and ascend as t236, t258 to t267. The lengths differ, so the pairing is
    // not that of the earlier merges.
    const V t236 = MIN_OCTETS(c[6][0], t84);
    const V t237 = MAX_OCTETS(c[6][0], t84);
    const V t238 = MIN_OCTETS(t121, t237);
    const V t239 = MAX_OCTETS(t121, t237);
    const V t240 = MIN_OCTETS(c[6][4], t117);
    const V t241 = MAX_OCTETS(c[6][4], t117);
    const V t242 = MIN_OCTETS(t125, t241);
    const V t243 = MAX_OCTETS(t125, t241);
    const V t244 = MIN_OCTETS(t238, t240);
    const V t245 = MAX_OCTETS(t238, t240);
    const V t246 = MIN_OCTETS(t239, t242);
    const V t247 = MAX_OCTETS(t239, t242);
    const V t248 = MIN_OCTETS(c[6][2], t115);
    const V t249 = MAX_OCTETS(c[6][2], t115);
    const V t250 = MIN_OCTETS(t123, t249);
    const V t251 = MAX_OCTETS(t123, t249);
    const V t252 = MIN_OCTETS(c[6][6], t119);
    const V t253 = MAX_OCTETS(c[6][6], t119);
    const V t254 = MIN_OCTETS(t250, t252);
    const V t255 = MAX_OCTETS(t250, t252);
    const V t256 = MIN_OCTETS(t251, t253);
    const V t257 = MAX_OCTETS(t251, t253);
    const V t258 = MIN_OCTETS(t244, t248);
    const V t259 = MAX_OCTETS(t244, t248);
    const V t260 = MIN_OCTETS(t245, t254);
    const V t261 = MAX_OCTETS(t245, t254);
    const V t262 = MIN_OCTETS(t246, t255);
    const V t263 = MAX_OCTETS(t246, t255);
    const V t264 = MIN_OCTETS(t247, t256);
    const V t265 = MAX_OCTETS(t247, t256);
    const V t266 = MIN_OCTETS(t243, t257);
    const V t267 = MAX_OCTETS(t243, t257);
    // The odd positions: ranks 1, 3 and 5 of column 6 against seven values of the other list. The
    // ten ascend as t268, t286 to t293, t275.
    const V t268 = MIN_OCTETS(c[6][1], t114);
    const V t269 = MAX_OCTETS(c[6][1], t114);
    const V t270 = MIN_OCTETS(t122, t269);
    const V t271 = MAX_OCTETS(t122, t269);
    const V t272 = MIN_OCTETS(c[6][5], t118);
    const V t273 = MAX_OCTETS(c[6][5], t118);
    const V t274 = MIN_OCTETS(t93, t273);
    const V t275 = MAX_OCTETS(t93, t273);
    const V t276 = MIN_OCTETS(t270, t272);
    const V t277 = MAX_OCTETS(t270, t272);
    const V t278 = MIN_OCTETS(t271, t274);
    const V t279 = MAX_OCTETS(t271, t274);
    const V t280 = MIN_OCTETS(c[6][3], t116);
    const V t281 = MAX_OCTETS(c[6][3], t116);
    const V t282 = MIN_OCTETS(t124, t281);
    const V t283 = MAX_OCTETS(t124, t281);
    const V t284 = MIN_OCTETS(t120, t282);
    const V t285 = MAX_OCTETS(t120, t282);
    const V t286 = MIN_OCTETS(t276, t280);
    const V t287 = MAX_OCTETS(t276, t280);
    const V t288 = MIN_OCTETS(t277, t284);
    const V t289 = MAX_OCTETS(t277, t284);
    const V t290 = MIN_OCTETS(t278, t285);
    const V t291 = MAX_OCTETS(t278, t285);
    const V t292 = MIN_OCTETS(t279, t283);
    const V t293 = MAX_OCTETS(t279, t283);
    // Completes the 21 values of columns 4 to 6, ascending as t236, t294 to t313; call them U0 to
    // U20, so that Uk is t(293 + k) for k from 1 to 20.
    const V t294 = MIN_OCTETS(t258, t268);
    const V t295 = MAX_OCTETS(t258, t268);
    const V t296 = MIN_OCTETS(t259, t286);
    const V t297 = MAX_OCTETS(t259, t286);
    const V t298 = MIN_OCTETS(t260, t287);
    const V t299 = MAX_OCTETS(t260, t287);
    const V t300 = MIN_OCTETS(t261, t288);
    const V t301 = MAX_OCTETS(t261, t288);
    const V t302 = MIN_OCTETS(t262, t289);
    const V t303 = MAX_OCTETS(t262, t289);
    const V t304 = MIN_OCTETS(t263, t290);
    const V t305 = MAX_OCTETS(t263, t290);
    const V t306 = MIN_OCTETS(t264, t291);
    const V t307 = MAX_OCTETS(t264, t291);
    const V t308 = MIN_OCTETS(t265, t292);
    const V t309 = MAX_OCTETS(t265, t292);
    const V t310 = MIN_OCTETS(t266, t293);
    const V t311 = MAX_OCTETS(t266, t293);
    const V t312 = MIN_OCTETS(t267, t275);
    const V t313 = MAX_OCTETS(t267, t275);
    // What remains is rank 24 of R and U together, 28 + 21 = 49 values, without finishing that
    // merge. Rank 24 is the larger of rank 12 among the 25 even-position values and rank 11 among
    // the 24 odd-position ones, and each half is split again the same way. This part handles
    // positions divisible by 8; t319 is rank 3 of their 7 values.
    const V t314 = MAX_OCTETS(t126, t236);
    const V t315 = MIN_OCTETS(t225, t309);
    const V t316 = MAX_OCTETS(t314, t315);
    const V t317 = MAX_OCTETS(t217, t301);
    const V t318 = MIN_OCTETS(t233, t317);
    const V t319 = MIN_OCTETS(t316, t318);
    // Positions 4, 12 and 20 of both lists: t324 is rank 2 of these 6 values. Its maximum with
    // t319, t325, is rank 6 of the 13 values at positions divisible by 4.
    const V t320 = MAX_OCTETS(t213, t297);
    const V t321 = MIN_OCTETS(t229, t313);
    const V t322 = MIN_OCTETS(t320, t321);
    const V t323 = MIN_OCTETS(t221, t305);
    const V t324 = MAX_OCTETS(t322, t323);
    const V t325 = MAX_OCTETS(t319, t324);
    // Positions 2, 6, 10 and so on up to 26, 12 values, of which t336 is rank 5. An odd rank is
    // closed by a minimum and an even rank by a maximum, which is why t336 and t337 use different
    // operations.
    const V t326 = MAX_OCTETS(t211, t295);
    const V t327 = MIN_OCTETS(t227, t311);
    const V t328 = MAX_OCTETS(t326, t327);
    const V t329 = MAX_OCTETS(t219, t303);
    const V t330 = MIN_OCTETS(t235, t329);
    const V t331 = MIN_OCTETS(t328, t330);
    const V t332 = MAX_OCTETS(t215, t299);
    const V t333 = MIN_OCTETS(t231, t332);
    const V t334 = MIN_OCTETS(t223, t307);
    const V t335 = MAX_OCTETS(t333, t334);
    const V t336 = MIN_OCTETS(t331, t335);
    const V t337 = MAX_OCTETS(t325, t336);
    // Starts the odd positions with 1, 5, 9 and so on up to 25; t348 is rank 6 of these 12 values.
    const V t338 = MAX_OCTETS(t210, t294);
    const V t339 = MIN_OCTETS(t226, t310);
    const V t340 = MAX_OCTETS(t338, t339);
    const V t341 = MAX_OCTETS(t218, t302);
    const V t342 = MIN_OCTETS(t234, t341);
    const V t343 = MIN_OCTETS(t340, t342);
    const V t344 = MAX_OCTETS(t214, t298);
    const V t345 = MIN_OCTETS(t230, t344);
    const V t346 = MIN_OCTETS(t222, t306);
    const V t347 = MAX_OCTETS(t345, t346);
    const V t348 = MAX_OCTETS(t343, t347);
    // Positions 3, 7, 11 and so on up to 27; t359 is rank 5 of these 12 values. The minimum of
    // t348 and t359 is then rank 11 of the 24 odd-position values.
    const V t349 = MAX_OCTETS(t212, t296);
    const V t350 = MIN_OCTETS(t228, t312);
    const V t351 = MAX_OCTETS(t349, t350);
    const V t352 = MAX_OCTETS(t220, t304);
    const V t353 = MIN_OCTETS(t177, t352);
    const V t354 = MIN_OCTETS(t351, t353);
    const V t355 = MAX_OCTETS(t216, t300);
    const V t356 = MIN_OCTETS(t232, t355);
    const V t357 = MIN_OCTETS(t224, t308);
    const V t358 = MAX_OCTETS(t356, t357);
    const V t359 = MIN_OCTETS(t354, t358);
    const V t360 = MIN_OCTETS(t348, t359);
    // Joins the even and odd halves. If U0 to U20 are all 10 and Rk is 100 + k, t337 is 102 and
    // t360 is 103, so the result is 103: 21 tens and then 100, 101, 102 come before it, which
    // makes it rank 24.
    const V t361 = MAX_OCTETS(t337, t360);
    return t361;
}

}  // namespace mediane_reseaux
