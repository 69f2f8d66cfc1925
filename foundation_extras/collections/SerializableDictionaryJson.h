// Writes and reads the nine persisted fields of a SerializableDictionary as
// a JSON object (the form designer assets and scene objects store), field by
// field and unchanged. Reading outside text checks every field: a wrong type
// or a state no dictionary could have written throws ArgumentException
// naming the field, and the dictionary keeps what it held.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "foundation_extras/collections/SerializableDictionary.h"

namespace QuarnCommon {

template <class K, class V, class C>
nlohmann::json SerializableDictionaryToJson(const SerializableDictionary<K, V, C>& dict) {
    const auto s = dict.Save();
    return nlohmann::json{{"m_Buckets", s.m_Buckets},     {"m_HashCodes", s.m_HashCodes}, {"m_Next", s.m_Next},
                          {"m_Count", s.m_Count},         {"m_Version", s.m_Version},     {"m_FreeList", s.m_FreeList},
                          {"m_FreeCount", s.m_FreeCount}, {"m_Keys", s.m_Keys},           {"m_Values", s.m_Values}};
}

template <class K, class V, class C>
void SerializableDictionaryFromJson(SerializableDictionary<K, V, C>& dict, const nlohmann::json& j) {
    if (!j.is_object()) throw ArgumentException("SerializableDictionary: stored state is not an object");
    typename SerializableDictionary<K, V, C>::Persisted s;
    auto read = [&](const char* field, auto& out) {
        auto it = j.find(field);
        if (it == j.end()) throw ArgumentException(std::string("SerializableDictionary: stored field ") + field + " is missing", field);
        try {
            it->get_to(out);
        } catch (const nlohmann::json::exception& e) {
            throw ArgumentException(std::string("SerializableDictionary: stored field ") + field + " has the wrong type (" +
                                        e.what() + ")",
                                    field);
        }
    };
    read("m_Buckets", s.m_Buckets);
    read("m_HashCodes", s.m_HashCodes);
    read("m_Next", s.m_Next);
    read("m_Count", s.m_Count);
    read("m_Version", s.m_Version);
    read("m_FreeList", s.m_FreeList);
    read("m_FreeCount", s.m_FreeCount);
    read("m_Keys", s.m_Keys);
    read("m_Values", s.m_Values);
    dict.Restore(std::move(s));
}

}  // namespace QuarnCommon
