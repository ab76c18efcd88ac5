// SPDX-License-Identifier: MIT
// Whether this build runs under AddressSanitizer, which cannot start, nor
// go on, in a process whose address space is limited, and which owns
// malloc and free. COINGRAB_ADDRESS_SANITIZER is defined then, for what
// must not even be compiled.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define COINGRAB_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define COINGRAB_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef COINGRAB_ADDRESS_SANITIZER
inline constexpr bool AddressSanitizerBuild = true;
#else
inline constexpr bool AddressSanitizerBuild = false;
#endif
