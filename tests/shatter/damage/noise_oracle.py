#!/usr/bin/env python3
"""A second, independent evaluation of the damage noise, written from its
definition with every float operation rounded to single precision on its own
(exact for + - * /: doubles carry more than twice the bits). It prints the
expected bit patterns of the cases in fast_noise_test.cpp; the fixed value
and cell-offset tables are read from the noise source itself.

Usage: noise_oracle.py shatter/damage/fast_noise.cpp
"""
import re
import struct
import sys

def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]

def bits(x):
    return struct.unpack('<I', struct.pack('<f', x))[0]

def i32(x):
    x &= 0xffffffff
    return x - (1 << 32) if x & 0x80000000 else x

src = open(sys.argv[1]).read()
nums = [int(v) for v in re.search(r'kValueNumerators\[256\] = \{(.*?)\};', src, re.S).group(1).replace('\n', ' ').split(',') if v.strip()]
VALUES = [f32(n / 255.0) for n in nums]
cells_txt = re.search(r'kCellOffsets\[256\] = \{(.*?)\n\};', src, re.S).group(1)
CELLS = [tuple(f32(float(c.rstrip('f'))) for c in m) for m in re.findall(r'\{([-0-9.e]+)f, ([-0-9.e]+)f, ([-0-9.e]+)f\}', cells_txt)]
assert len(VALUES) == 256 and len(CELLS) == 256
GRAD = [(1, 1, 0), (-1, 1, 0), (1, -1, 0), (-1, -1, 0), (1, 0, 1), (-1, 0, 1), (1, 0, -1), (-1, 0, -1),
        (0, 1, 1), (0, -1, 1), (0, 1, -1), (0, -1, -1)]
F3 = f32(1.0 / 3.0)
G3 = f32(1.0 / 6.0)
LIMIT = float(1 << 29)

def mt19937(seed):
    mt = [seed & 0xffffffff]
    for i in range(1, 624):
        mt.append((1812433253 * (mt[-1] ^ (mt[-1] >> 30)) + i) & 0xffffffff)
    idx = 624
    while True:
        if idx >= 624:
            for i in range(624):
                y = (mt[i] & 0x80000000) | (mt[(i + 1) % 624] & 0x7fffffff)
                mt[i] = mt[(i + 397) % 624] ^ (y >> 1) ^ (0x9908b0df if y & 1 else 0)
            idx = 0
        y = mt[idx]; idx += 1
        y ^= y >> 11
        y ^= (y << 7) & 0x9d2c5680
        y ^= (y << 15) & 0xefc60000
        y ^= y >> 18
        yield y

def trunc(v):
    if v != v:
        return 0
    return int(max(-LIMIT, min(LIMIT, v)))

def ffloor(v):
    return trunc(v) if v >= 0 else trunc(v) - 1

def fround(v):
    return trunc(f32(v + 0.5)) if v >= 0 else trunc(f32(v - 0.5))

def nhash(a, b, c, s):
    n = (a * 1619 + b * 31337 + c * 6971 + s) & 0x7fffffff
    n ^= n >> 13
    m = (n * (n * n * 60493 + 19990303) - 771171059) & 0x7fffffff
    return f32(f32(float(m - 1073891824)) * f32(9.311925e-10))

class Noise:
    def __init__(self, seed=1337):
        self.frequency = f32(0.01); self.interp = 2; self.type = 7; self.octaves = 3
        self.lacunarity = 2.0; self.gain = 0.5; self.fractal = 0; self.distance = 0; self.ret = 0
        self.lookup = None
        self.set_seed(seed)
        self.update_bounding()

    def set_seed(self, seed):
        self.seed = seed
        gen = mt19937(seed & 0xffffffff)
        p = list(range(256))
        for j in range(256):
            n = 256 - j
            while True:
                u = next(gen)
                if u // n < 4294967295 // n or 4294967295 % n == n - 1:
                    break
            k = j + u % n
            p[j], p[k] = p[k], p[j]
        self.perm = p + p
        self.mod12 = [v % 12 for v in self.perm]

    def update_bounding(self):
        amp, total = f32(self.gain), 1.0
        for _ in range(1, self.octaves):
            total = f32(total + amp); amp = f32(amp * self.gain)
        self.bounding = f32(1.0 / total)

    def idx(self, off, x, y, z, table):
        p = self.perm
        return table[(x & 255) + p[(y & 255) + p[(z & 255) + off]]]

    def curve(self, t):
        if self.interp == 0: return t
        if self.interp == 1: return f32(f32(t * t) * f32(3 - f32(2 * t)))
        if self.interp == 2:
            return f32(f32(f32(t * t) * t) * f32(f32(t * f32(f32(t * 6) - 15)) + 10))
        return 0.0

    @staticmethod
    def lerp(a, b, t):
        return f32(a + f32(f32(b - a) * t))

    @staticmethod
    def dot(g, x, y, z):
        return f32(f32(f32(g[0] * x) + f32(g[1] * y)) + f32(g[2] * z))

    def value(self, off, x, y, z):
        x0, y0, z0 = ffloor(x), ffloor(y), ffloor(z)
        tx, ty, tz = self.curve(f32(x - x0)), self.curve(f32(y - y0)), self.curve(f32(z - z0))
        c = lambda i, j, k: VALUES[self.idx(off, i, j, k, self.perm)]
        L = self.lerp
        a = L(L(c(x0, y0, z0), c(x0 + 1, y0, z0), tx), L(c(x0, y0 + 1, z0), c(x0 + 1, y0 + 1, z0), tx), ty)
        b = L(L(c(x0, y0, z0 + 1), c(x0 + 1, y0, z0 + 1), tx), L(c(x0, y0 + 1, z0 + 1), c(x0 + 1, y0 + 1, z0 + 1), tx), ty)
        return L(a, b, tz)

    def gradient(self, off, x, y, z):
        x0, y0, z0 = ffloor(x), ffloor(y), ffloor(z)
        tx, ty, tz = self.curve(f32(x - x0)), self.curve(f32(y - y0)), self.curve(f32(z - z0))
        dx0, dy0, dz0 = f32(x - x0), f32(y - y0), f32(z - z0)
        dx1, dy1, dz1 = f32(dx0 - 1), f32(dy0 - 1), f32(dz0 - 1)
        c = lambda i, j, k, dx, dy, dz: self.dot(GRAD[self.idx(off, i, j, k, self.mod12)], dx, dy, dz)
        L = self.lerp
        a = L(L(c(x0, y0, z0, dx0, dy0, dz0), c(x0 + 1, y0, z0, dx1, dy0, dz0), tx),
              L(c(x0, y0 + 1, z0, dx0, dy1, dz0), c(x0 + 1, y0 + 1, z0, dx1, dy1, dz0), tx), ty)
        b = L(L(c(x0, y0, z0 + 1, dx0, dy0, dz1), c(x0 + 1, y0, z0 + 1, dx1, dy0, dz1), tx),
              L(c(x0, y0 + 1, z0 + 1, dx0, dy1, dz1), c(x0 + 1, y0 + 1, z0 + 1, dx1, dy1, dz1), tx), ty)
        return L(a, b, tz)

    def simplex(self, off, x, y, z):
        s = f32(f32(f32(x + y) + z) * F3)
        i, j, k = ffloor(f32(x + s)), ffloor(f32(y + s)), ffloor(f32(z + s))
        t = f32(f32(float(i + j + k)) * G3)
        x0, y0, z0 = f32(x - f32(i - t)), f32(y - f32(j - t)), f32(z - f32(k - t))
        if x0 >= y0:
            if y0 >= z0: o1, o2 = (1, 0, 0), (1, 1, 0)
            elif x0 >= z0: o1, o2 = (1, 0, 0), (1, 0, 1)
            else: o1, o2 = (0, 0, 1), (1, 0, 1)
        else:
            if y0 < z0: o1, o2 = (0, 0, 1), (0, 1, 1)
            elif x0 < z0: o1, o2 = (0, 1, 0), (0, 1, 1)
            else: o1, o2 = (0, 1, 0), (1, 1, 0)
        d0 = (x0, y0, z0)
        d1 = tuple(f32(f32(d - o) + G3) for d, o in zip(d0, o1))
        d2 = tuple(f32(f32(d - o) + F3) for d, o in zip(d0, o2))
        d3 = tuple(f32(f32(d - 1) + 0.5) for d in d0)
        def corner(d, ci, cj, ck):
            a = f32(f32(f32(0.6000000238418579 - f32(d[0] * d[0])) - f32(d[1] * d[1])) - f32(d[2] * d[2]))
            if a < 0: return 0.0
            a4 = f32(f32(f32(a * a) * a) * a)
            return f32(a4 * self.dot(GRAD[self.idx(off, ci, cj, ck, self.mod12)], *d))
        n = [corner(d0, i, j, k), corner(d1, i + o1[0], j + o1[1], k + o1[2]),
             corner(d2, i + o2[0], j + o2[1], k + o2[2]), corner(d3, i + 1, j + 1, k + 1)]
        return f32(32 * f32(f32(f32(n[0] + n[1]) + n[2]) + n[3]))

    def fractal_sum(self, kernel, x, y, z):
        amp = 1.0
        def oct_(m): return kernel(self.perm[m], x, y, z)
        if self.fractal == 0:
            total = oct_(0)
            for m in range(1, self.octaves):
                x, y, z = f32(x * self.lacunarity), f32(y * self.lacunarity), f32(z * self.lacunarity)
                amp = f32(amp * self.gain)
                total = f32(total + f32(kernel(self.perm[m], x, y, z) * amp))
            return f32(total * self.bounding)
        if self.fractal == 1:
            total = f32(f32(abs(oct_(0)) * 2) - 1)
            for m in range(1, self.octaves):
                x, y, z = f32(x * self.lacunarity), f32(y * self.lacunarity), f32(z * self.lacunarity)
                amp = f32(amp * self.gain)
                total = f32(total + f32(f32(f32(abs(kernel(self.perm[m], x, y, z)) * 2) - 1) * amp))
            return f32(total * self.bounding)
        if self.fractal == 2:
            total = f32(1 - abs(oct_(0)))
            for m in range(1, self.octaves):
                x, y, z = f32(x * self.lacunarity), f32(y * self.lacunarity), f32(z * self.lacunarity)
                amp = f32(amp * self.gain)
                total = f32(total - f32(f32(1 - abs(kernel(self.perm[m], x, y, z))) * amp))
            return total
        return 0.0

    def cells(self, x, y, z):
        if self.distance not in (0, 1, 2): return
        xr, yr, zr = fround(x), fround(y), fround(z)
        for xi in range(xr - 1, xr + 2):
            for yi in range(yr - 1, yr + 2):
                for zi in range(zr - 1, zr + 2):
                    o = CELLS[self.idx(0, xi, yi, zi, self.perm)]
                    vx, vy, vz = f32(f32(xi - x) + o[0]), f32(f32(yi - y) + o[1]), f32(f32(zi - z) + o[2])
                    e = f32(f32(f32(vx * vx) + f32(vy * vy)) + f32(vz * vz))
                    mh = f32(f32(abs(vx) + abs(vy)) + abs(vz))
                    yield xi, yi, zi, (e if self.distance == 0 else mh if self.distance == 1 else f32(e + mh))

    def cellular(self, x, y, z):
        if self.ret in (0, 1, 2):
            d1, c = 999999.0, (0, 0, 0)
            for xi, yi, zi, d in self.cells(x, y, z):
                if d < d1: d1, c = d, (xi, yi, zi)
            if self.ret == 0: return nhash(c[0], c[1], c[2], 0)
            if self.ret == 1:
                o = CELLS[self.idx(0, c[0], c[1], c[2], self.perm)]
                return self.lookup.get(f32(c[0] + o[0]), f32(c[1] + o[1]), f32(c[2] + o[2]))
            return f32(d1 - 1)
        d1 = d2 = 999999.0
        for _, _, _, e in self.cells(x, y, z):
            d2 = max(min(d2, e), d1); d1 = min(d1, e)
        r = self.ret
        if r == 3: return f32(d2 - 1)
        if r == 4: return f32(f32(d2 + d1) - 1)
        if r == 5: return f32(f32(d2 - d1) - 1)
        if r == 6: return f32(f32(d2 * d1) - 1)
        if r == 7: return f32(f32(d1 / d2) - 1)
        return 0.0

    def get(self, x, y, z):
        x, y, z = f32(x * self.frequency), f32(y * self.frequency), f32(z * self.frequency)
        t = self.type
        if t == 1: return self.fractal_sum(self.value, x, y, z)
        if t == 2: return self.fractal_sum(self.gradient, x, y, z)
        if t == 3: return self.fractal_sum(self.simplex, x, y, z)
        if t == 4: return self.cellular(x, y, z)
        if t == 5: return self.value(0, x, y, z)
        if t == 6: return self.gradient(0, x, y, z)
        if t == 7: return self.simplex(0, x, y, z)
        if t == 8:
            def fold(v):
                p = i32(bits(v))
                return p ^ (p >> 16)
            return nhash(fold(x), fold(y), fold(z), self.seed)
        return 0.0

# (type, fractal, octaves, interp, distance, return, seed, frequency, gain, lacunarity, x, y, z)
CASES = [
    (1, 0, 3, 2, 0, 0, 1337, 0.01, 0.5, 2.0, 12.5, -40.25, 77.0),
    (1, 1, 3, 1, 0, 0, 7, 0.05, 0.5, 2.0, -3.3, 8.1, 0.7),
    (1, 2, 4, 0, 0, 0, 42, 0.1, 0.15, 5.0, 1.25, 2.5, -3.75),
    (1, 0, 1, 2, 0, 0, 1, 1.0, 0.5, 2.0, 0.3, 0.6, 0.9),
    (2, 0, 3, 2, 0, 0, 1337, 0.02, 0.5, 2.0, 31.0, -17.5, 4.25),
    (2, 1, 2, 1, 0, 0, 99, 0.05, 0.3, 3.0, -11.1, 22.2, -33.3),
    (2, 2, 1, 2, 0, 0, 5, 0.05, 0.5, 2.0, 10.0, 20.0, 30.0),
    (3, 0, 3, 2, 0, 0, 1337, 0.05, 0.15, 5.0, 3.0, 4.0, 5.0),
    (3, 1, 5, 2, 0, 0, 2024, 0.01, 0.5, 2.0, -120.5, 55.5, 300.25),
    (3, 2, 3, 2, 0, 0, 12345, 0.03, 0.6, 2.5, 7.7, -8.8, 9.9),
    (4, 0, 3, 2, 0, 0, 1337, 0.05, 0.5, 2.0, 10.5, -20.25, 3.0),
    (4, 0, 3, 2, 1, 1, 3, 0.05, 0.5, 2.0, -7.0, 14.0, 21.5),
    (4, 0, 3, 2, 2, 2, 11, 0.05, 0.5, 2.0, 1.5, 2.5, 3.5),
    (4, 0, 3, 2, 0, 3, 1, 0.1, 0.5, 2.0, 5.0, 6.0, 7.0),
    (4, 0, 3, 2, 1, 4, 1, 0.1, 0.5, 2.0, -5.0, 6.0, -7.0),
    (4, 0, 3, 2, 2, 5, 8, 0.1, 0.5, 2.0, 0.25, 0.5, 0.75),
    (4, 0, 3, 2, 0, 6, 8, 0.1, 0.5, 2.0, 40.0, 41.0, 42.0),
    (4, 0, 3, 2, 2, 7, 8, 0.1, 0.5, 2.0, -40.0, 41.0, -42.0),
    (5, 0, 3, 0, 0, 0, 77, 0.1, 0.5, 2.0, -20.0, 5.5, 0.0),
    (6, 0, 3, 1, 0, 0, 77, 0.1, 0.5, 2.0, 2.2, -3.3, 4.4),
    (7, 0, 3, 2, 0, 0, 77, 0.1, 0.5, 2.0, 6.0, -6.0, 6.0),
    (8, 0, 3, 2, 0, 0, 1337, 0.01, 0.5, 2.0, 123.0, -456.0, 789.0),
    (8, 0, 3, 2, 0, 0, 1337, 1.0, 0.5, 2.0, 0.0, 1.0, 2.0),
    (8, 0, 3, 2, 0, 0, 1337, 1.0, 0.5, 2.0, -0.0, 1.0, 2.0),
]

def lit(v):
    s = repr(float(v))
    return s + 'f'

for c in CASES:
    t, fr, octv, interp, dist, ret, seed, freq, gain, lac, x, y, z = c
    n = Noise(1337)
    n.type = t; n.set_seed(seed); n.frequency = f32(freq); n.gain = f32(gain); n.lacunarity = f32(lac)
    n.octaves = octv; n.update_bounding(); n.fractal = fr; n.interp = interp; n.distance = dist; n.ret = ret
    n.lookup = Noise(1337)
    v = n.get(f32(x), f32(y), f32(z))
    print('    {%d, %d, %d, %d, %d, %d, %d, %s, %s, %s, {%s, %s, %s}, 0x%08Xu},  // %.9g' %
          (t, fr, octv, interp, dist, ret, seed, lit(freq), lit(gain), lit(lac), lit(x), lit(y), lit(z), bits(v), v))
