// The Wine tier's helper programs have no runtime: a number written as decimal digits.
#pragma once

// Writes n's decimal digits at out, without a terminator; returns the position after the last.
static char *Decimal(char *out, unsigned long long n)
{
    char digits[24];
    int count = 0;
    do
        digits[count++] = char('0' + n % 10);
    while (n /= 10);
    while (count)
        *out++ = digits[--count];
    return out;
}
