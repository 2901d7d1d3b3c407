// One module-level function written down once: its name, its parameters, its calling
// convention and its slot among the module's own bindings. The method definition, the
// signature that inspect and help() show and the binder's parameter names all come from it.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string_view>
#include <type_traits>

#include "frame/handle.hpp"

namespace frame {

class FunctionSpec {
public:
    static constexpr std::size_t max_parameters = 11;
    static constexpr std::size_t no_slot = ~std::size_t{0};

    // A function of exactly one positional argument (METH_O).
    consteval FunctionSpec(const char* name, std::initializer_list<const char*> parameters,
                           PyCFunction entry, std::size_t slot = no_slot)
        : name_(name), one_argument_(entry), slot_(slot) {
        if (parameters.size() != 1) throw "a one-argument function has one parameter";
        describe(parameters);
    }
    // A function whose parameters, all required, are filled positionally or by keyword
    // (METH_VARARGS | METH_KEYWORDS).
    consteval FunctionSpec(const char* name, std::initializer_list<const char*> parameters,
                           PyCFunctionWithKeywords entry, std::size_t slot = no_slot)
        : name_(name), with_keywords_(entry), takes_keywords_(true), slot_(slot) {
        describe(parameters);
    }
    // Either of the above, its slot named by an enumerator.
    template <class Slot>
        requires std::is_enum_v<Slot>
    consteval FunctionSpec(const char* name, std::initializer_list<const char*> parameters,
                           auto entry, Slot slot)
        : FunctionSpec(name, parameters, entry, static_cast<std::size_t>(slot)) {}

    constexpr const char* name() const noexcept { return name_; }
    constexpr std::span<const char* const> parameters() const noexcept {
        return {parameters_.data(), parameter_count_};
    }
    constexpr bool takes_keywords() const noexcept { return takes_keywords_; }
    constexpr std::size_t slot() const noexcept { return slot_; }
    // "name(a, b)\n--\n\n", or "name(a, /)\n--\n\n" for a one-argument function: the
    // interpreter reads it as the signature alone, so __doc__ stays None.
    constexpr const char* doc() const noexcept { return doc_.data(); }

    // The interpreter's method definition of the function.
    PyMethodDef method_def() const noexcept {
        if (takes_keywords()) {
            return {name_, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(with_keywords_)),
                    METH_VARARGS | METH_KEYWORDS, doc()};
        }
        return {name_, one_argument_, METH_O, doc()};
    }

private:
    static constexpr std::size_t max_doc = 160;

    consteval void describe(std::initializer_list<const char*> parameters) {
        if (parameters.size() > max_parameters) throw "too many parameters";
        append(name_);
        append("(");
        for (const char* parameter : parameters) {
            if (parameter_count_ > 0) append(", ");
            append(parameter);
            parameters_[parameter_count_++] = parameter;
        }
        if (!takes_keywords()) append(", /");
        append(")\n--\n\n");
    }
    consteval void append(std::string_view text) {
        for (const char c : text) {
            if (doc_length_ + 1 >= max_doc) throw "signature too long";
            doc_[doc_length_++] = c;
        }
    }

    const char* name_ = nullptr;
    PyCFunction one_argument_ = nullptr;
    PyCFunctionWithKeywords with_keywords_ = nullptr;
    // Kept apart from the entries: comparing a function's address is not a constant
    // expression in every build (not with the sanitizers, for one).
    bool takes_keywords_ = false;
    std::size_t slot_ = no_slot;
    std::array<const char*, max_parameters> parameters_{};
    std::size_t parameter_count_ = 0;
    std::array<char, max_doc> doc_{};
    std::size_t doc_length_ = 0;
};

}  // namespace frame
