// DataPoints: one sample of a recorded run, ten a second, taken from the game core's recorded
// frames: the penguin's position, velocity and velocity angle (degrees) as floats, and the
// frame's flag bits (bit 0 finger on the screen, bit 1 in the air, bit 2 super boost used).
// Plain value; runs are vectors of samples.
#pragma once
#include <vector>

class DataPoints {
public:
    DataPoints() = default;
    DataPoints(float bikeX, float y, float velocityX, float velocityY, float angle, int state)
        : bikeX_(bikeX), bikeY_(y), velocityX_(velocityX), velocityY_(velocityY), angle_(angle), state_(state) {}

    float getX() const { return bikeX_; }
    float getY() const { return bikeY_; }
    float getVelocityX() const { return velocityX_; }
    float getVelocityY() const { return velocityY_; }
    float getAngle() const { return angle_; }
    int getState() const { return state_; }

    bool operator==(const DataPoints&) const = default;

private:
    float bikeX_ = 0.0f;
    float bikeY_ = 0.0f;
    float velocityX_ = 0.0f;
    float velocityY_ = 0.0f;
    float angle_ = 0.0f;
    int state_ = 0;
};

using RacePoints = std::vector<DataPoints>;  // one recorded run, in time order
