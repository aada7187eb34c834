#pragma once

// The two settings of the examination light, a total brightness and a
// left/right balance, turned into the levels of the left and right light.
// Integer arithmetic truncating toward zero throughout.
struct LightLevels
{
    static constexpr int max_level = 99;
    static constexpr int max_balance = 99;
    static constexpr int max_total = 2 * max_level;

    int balance = 0; // -99 all left .. 99 all right
    int total = 100; // 0..198
    int left = 50;   // 0..99 once computed; the PWM value once sent
    int right = 50;

    // Values read from the settings file, each held to its range: a hand-
    // edited or damaged file must not reach the controller as a wrapped byte.
    void load(int stored_balance, int stored_total, int stored_left, int stored_right);
    // A new balance: centred splits the total evenly and keeps it;
    // otherwise the levels follow from the total and the balance.
    void set_balance(int value);
    // A new total, split by the current balance.
    void set_total(int value);
    // The levels as the controller's PWM values 1..99 (kept in left and
    // right, as the last values sent).
    void to_pwm();

private:
    void split(int t, int b);
};
