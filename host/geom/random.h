#pragma once
// The host's seeded generator. Each instance has its own state, so parallel
// tasks with their own Random draw repeatable sequences. The sequence is a
// 32-bit linear congruential generator returning 15-bit values; a new
// instance behaves as if seeded with 1.
class Random {
 public:
  static constexpr int s_rand_max = 0x7fff;

  Random() = default;
  explicit Random(unsigned int seed) { srand(seed); }
  void srand(unsigned int seed) { state_ = seed; }
  // 0 .. s_rand_max.
  int rand() {
    state_ = state_ * 214013u + 2531011u;
    return int((state_ >> 16) & 0x7fff);
  }
  // Uniform float in [min, max).
  float getf(float max = 1.0f, float min = 0.0f) {
    return float(rand()) / float(s_rand_max + 1) * (max - min) + min;
  }
  // Uniform int in [min, max].
  int get(int max = s_rand_max + 1, int min = 0) {
    if (max <= min) return min;
    return min + rand() % (max - min + 1);
  }

 private:
  unsigned int state_ = 1;
};
