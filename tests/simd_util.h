// For tests run with each vector width the processor offers.
#pragma once

#include "filtres/simd.h"

// The width's name, for test names and failure messages.
inline const char* nom_simd(Simd s) { return s == Simd::avx2 ? "avx2" : "sse2"; }

// Imposes a vector width for one test, then restores the previous one.
class AvecSimd {
public:
    explicit AvecSimd(Simd s) : avant_(simd_actif()) { simd_imposer(s); }
    ~AvecSimd() { simd_imposer(avant_); }
    AvecSimd(const AvecSimd&) = delete;
    AvecSimd& operator=(const AvecSimd&) = delete;

private:
    Simd avant_;
};
