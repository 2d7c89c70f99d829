#pragma once
// A bounded fuzz run inside the normal suite. Its inputs: random bytes when there is no seed,
// otherwise the seed (or a prefix of it), sometimes followed by a piece of itself, with up to
// three bytes changed. The same generator seed gives the same inputs on every run.

#include <QByteArray>
#include <QRandomGenerator>
#include <cstddef>
#include <cstdint>
#include <optional>

inline QByteArray MutatedInput(const QByteArray& seed, QRandomGenerator& rng, int randomSize = 140)
{
    QByteArray d;
    if (seed.isEmpty()) {
        d.resize(int(rng.bounded(randomSize)));
        for (char& c : d)
            c = char(rng.bounded(256));
        return d;
    }
    d = rng.bounded(2) ? seed : seed.left(int(rng.bounded(seed.size() + 1)));
    if (rng.bounded(4) == 0) d += seed.mid(int(rng.bounded(seed.size())));
    for (int k = int(rng.bounded(4)); k > 0 && !d.isEmpty(); --k)
        d[int(rng.bounded(d.size()))] = char(rng.bounded(256));
    return d;
}

using TFuzzEntry = bool (*)(const uint8_t* data, size_t size);

// Feeds `rounds` inputs made from the seed, then the seed itself, to a fuzz entry point;
// returns the first input it refuses, or nullopt when it takes them all.
inline std::optional<QByteArray> FirstRefusedInput(TFuzzEntry entry, const QByteArray& seed,
                                                   quint32 generatorSeed, int rounds)
{
    QRandomGenerator rng(generatorSeed);
    for (int i = 0; i <= rounds; ++i) {
        const QByteArray d = i < rounds ? MutatedInput(seed, rng) : seed;
        if (!entry(reinterpret_cast<const uint8_t*>(d.constData()), size_t(d.size()))) return d;
    }
    return std::nullopt;
}
