// Plain geometry and colour values of the user interface: points, sizes, rectangles in points
// (y grows downwards, origin at the top left) and RGBA colours with straight alpha.
#pragma once
#include <algorithm>
#include <cmath>

namespace platform {

struct Point {
    float x = 0, y = 0;
    friend Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
    friend Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
    friend bool operator==(Point a, Point b) = default;
};

struct Size {
    float width = 0, height = 0;
    friend bool operator==(Size a, Size b) = default;
};

struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin{x, y}, size{w, h} {}
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}

    float minX() const { return origin.x; }
    float minY() const { return origin.y; }
    float maxX() const { return origin.x + size.width; }
    float maxY() const { return origin.y + size.height; }
    float midX() const { return origin.x + size.width / 2; }
    float midY() const { return origin.y + size.height / 2; }
    Point center() const { return {midX(), midY()}; }
    bool isEmpty() const { return size.width <= 0 || size.height <= 0; }
    // Half-open: the left and top edges are inside, the right and bottom edges are not.
    bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    // Every point of `r` lies in this rectangle (edges included).
    bool contains(const Rect& r) const {
        return r.minX() >= minX() && r.maxX() <= maxX() && r.minY() >= minY() && r.maxY() <= maxY();
    }
    Rect offsetBy(float dx, float dy) const { return {origin.x + dx, origin.y + dy, size.width, size.height}; }
    Rect insetBy(float dx, float dy) const { return {origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy}; }
    Rect intersection(const Rect& o) const {
        float x0 = std::max(minX(), o.minX()), y0 = std::max(minY(), o.minY());
        float x1 = std::min(maxX(), o.maxX()), y1 = std::min(maxY(), o.maxY());
        if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
        return {x0, y0, x1 - x0, y1 - y0};
    }
    friend bool operator==(const Rect& a, const Rect& b) = default;
};

inline float distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

struct Color {
    float r = 0, g = 0, b = 0, a = 0;  // 0..1, alpha not premultiplied

    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color rgb(int r, int g, int b, float a = 1) { return {r / 255.f, g / 255.f, b / 255.f, a}; }
    Color withAlpha(float alpha) const { return {r, g, b, alpha}; }
    bool isClear() const { return a <= 0; }
    friend bool operator==(const Color& x, const Color& y) = default;
};

}  // namespace platform
