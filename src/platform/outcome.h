#pragma once
// What an action that may fail returns when it gives no value: whether it was done, read by name at
// the call (`if (createDirectory(path).failed())`), never as a bare bool. A bool answers a question,
// true meaning yes; an action that gives a value returns it as an optional, empty when it failed.
// Every layer returns it, so it lives in the lowest one, in the engine's own namespace.
namespace velorin {

class [[nodiscard]] Outcome {
public:
    static constexpr Outcome success() { return Outcome(true); }
    static constexpr Outcome failure() { return Outcome(false); }
    static constexpr Outcome successIf(bool done) { return Outcome(done); }
    // For a call of an older interface whose bool is true on failure (CFile::open, ...).
    static constexpr Outcome failureIf(bool failed) { return Outcome(!failed); }

    constexpr bool ok() const { return ok_; }
    constexpr bool failed() const { return !ok_; }

private:
    explicit constexpr Outcome(bool ok) : ok_(ok) {}
    bool ok_;
};

}  // namespace velorin
