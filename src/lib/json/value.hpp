// JSON values as the strict reader produces them.
//
// Usage: `json::parse(text)` (reader.hpp) gives a `Result<Value>`
// (lib/result.hpp); an object keeps its members in document order with
// repeated keys kept, so that a record reader can refuse a key given twice; integers stay apart from
// floating-point numbers (`is_integer`, `is_float`). Build request values with
// `Value::object({{"cmd", "printers.list"}})` and write them with
// `json::write` (writer.hpp). Fields are read with typed.hpp.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "lib/result.hpp"

namespace kalvo::json {

struct Value;
using Array = std::vector<Value>;
using Member = std::pair<std::string, Value>;
using Object = std::vector<Member>;  // document order, repeated keys kept

struct Value {
    // Negative integers are held signed, all others unsigned, as the lexer
    // reads them; a number with a fraction or an exponent is a double.
    std::variant<std::nullptr_t, bool, std::int64_t, std::uint64_t, double, std::string, Array, Object> data;

    Value() : data(nullptr) {}
    Value(std::nullptr_t) : data(nullptr) {}
    Value(bool b) : data(b) {}
    Value(int i) : data(static_cast<std::int64_t>(i)) {}
    Value(std::int64_t i) : data(i) {}
    Value(std::uint64_t u) : data(u) {}
    Value(double d) : data(d) {}
    Value(const char* s) : data(std::string(s)) {}
    Value(std::string s) : data(std::move(s)) {}
    Value(Array a) : data(std::move(a)) {}
    Value(Object o) : data(std::move(o)) {}

    static Value object(std::initializer_list<Member> members) { return Value(Object(members)); }

    bool is_null() const { return std::holds_alternative<std::nullptr_t>(data); }
    bool is_bool() const { return std::holds_alternative<bool>(data); }
    bool is_integer() const {
        return std::holds_alternative<std::int64_t>(data) || std::holds_alternative<std::uint64_t>(data);
    }
    bool is_float() const { return std::holds_alternative<double>(data); }
    bool is_string() const { return std::holds_alternative<std::string>(data); }
    bool is_array() const { return std::holds_alternative<Array>(data); }
    bool is_object() const { return std::holds_alternative<Object>(data); }

    const Array& array() const { return std::get<Array>(data); }
    const Object& members() const { return std::get<Object>(data); }
    const std::string& string() const { return std::get<std::string>(data); }

    friend bool operator==(const Value&, const Value&) = default;
};

}  // namespace kalvo::json
