// Checks and pays cost lists of the run currencies (Exp, Coin, Token) of the
// player record. A payment is all or nothing: a list that names one currency
// twice is checked against the summed amount, and a list that cannot be paid
// whole deducts nothing and names the currency that fell short.
#pragma once

#include <string>
#include <vector>

#include "config/records/Enums.h"
#include "config/records/ValueRecords.h"

class CurrencyHelper {
public:
    // "CurrencyIcon/" + icon + ".png".
    static std::string GetCurrencyIcon(const std::string& icon);
    // The player holds at least `count` of the currency (a missing one counts as 0).
    static bool CheckCurrency(int id, int count);
    static bool CheckCurrency(cfg::E_Currency id, int count);
    // The first currency that the list cannot pay, walking it in order and
    // summing the entries of each currency so far; None when all can be paid.
    // Entries of 0 or less cost nothing.
    static cfg::E_Currency CheckCurrencyList(const std::vector<cfg::CurrencyStruct>& list);
    // Deducts the whole list when CheckCurrencyList passes it; otherwise
    // nothing. Returns the check's result, or the currency whose deduction the
    // player record refused (everything already deducted is given back).
    static cfg::E_Currency ReduceCurrencyList(const std::vector<cfg::CurrencyStruct>& list);
};
