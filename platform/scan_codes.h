// The PC's scan codes (set 1), as the keyboard port and the key buffer
// carry them, by name: the one list that the hosts, the key reads and the
// tests share, so that no code compares a key with a bare number.
#pragma once

#include <cstdint>

namespace platform::scan {

constexpr uint8_t Escape = 0x01;
// The digit row: 1..9 are 0x02..0x0A, 0 comes after 9.
constexpr uint8_t Digit1 = 0x02;
constexpr uint8_t Digit0 = 0x0B;
constexpr uint8_t Minus = 0x0C;
constexpr uint8_t Equals = 0x0D;
constexpr uint8_t Backspace = 0x0E;
constexpr uint8_t Tab = 0x0F;
constexpr uint8_t Q = 0x10;
constexpr uint8_t W = 0x11;
constexpr uint8_t E = 0x12;
constexpr uint8_t R = 0x13;
constexpr uint8_t T = 0x14;
constexpr uint8_t Y = 0x15;
constexpr uint8_t U = 0x16;
constexpr uint8_t I = 0x17;
constexpr uint8_t O = 0x18;
constexpr uint8_t P = 0x19;
constexpr uint8_t LeftBracket = 0x1A;
constexpr uint8_t RightBracket = 0x1B;
constexpr uint8_t Enter = 0x1C;
constexpr uint8_t Ctrl = 0x1D;
constexpr uint8_t A = 0x1E;
constexpr uint8_t S = 0x1F;
constexpr uint8_t D = 0x20;
constexpr uint8_t F = 0x21;
constexpr uint8_t G = 0x22;
constexpr uint8_t H = 0x23;
constexpr uint8_t J = 0x24;
constexpr uint8_t K = 0x25;
constexpr uint8_t L = 0x26;
constexpr uint8_t Semicolon = 0x27;
constexpr uint8_t Apostrophe = 0x28;
constexpr uint8_t Grave = 0x29;
constexpr uint8_t LeftShift = 0x2A;
constexpr uint8_t Backslash = 0x2B;
constexpr uint8_t Z = 0x2C;
constexpr uint8_t X = 0x2D;
constexpr uint8_t C = 0x2E;
constexpr uint8_t V = 0x2F;
constexpr uint8_t B = 0x30;
constexpr uint8_t N = 0x31;
constexpr uint8_t M = 0x32;
constexpr uint8_t Comma = 0x33;
constexpr uint8_t Period = 0x34;
constexpr uint8_t Slash = 0x35;
constexpr uint8_t RightShift = 0x36;
constexpr uint8_t KeypadMultiply = 0x37;
constexpr uint8_t Alt = 0x38;
constexpr uint8_t Space = 0x39;
constexpr uint8_t CapsLock = 0x3A;
constexpr uint8_t F1 = 0x3B;  // F1..F10 are 0x3B..0x44
constexpr uint8_t F10 = 0x44;
constexpr uint8_t Home = 0x47;
constexpr uint8_t Up = 0x48;
constexpr uint8_t PageUp = 0x49;
constexpr uint8_t KeypadMinus = 0x4A;
constexpr uint8_t Left = 0x4B;
constexpr uint8_t KeypadCentre = 0x4C;
constexpr uint8_t Right = 0x4D;
constexpr uint8_t KeypadPlus = 0x4E;
constexpr uint8_t End = 0x4F;
constexpr uint8_t Down = 0x50;
constexpr uint8_t PageDown = 0x51;
constexpr uint8_t Insert = 0x52;
constexpr uint8_t Delete = 0x53;
constexpr uint8_t Extra102nd = 0x56;  // the key beside left shift on 102-key boards
constexpr uint8_t F11 = 0x57;
constexpr uint8_t F12 = 0x58;

// The keypad's digits and point send the codes of the cursor keys they
// double as. The separate cursor block of an enhanced keyboard sends the
// same codes too, and its keys queue 0xE0 in place of the character 0.
constexpr uint8_t Keypad7 = Home;
constexpr uint8_t Keypad8 = Up;
constexpr uint8_t Keypad9 = PageUp;
constexpr uint8_t Keypad4 = Left;
constexpr uint8_t Keypad5 = KeypadCentre;
constexpr uint8_t Keypad6 = Right;
constexpr uint8_t Keypad1 = End;
constexpr uint8_t Keypad2 = Down;
constexpr uint8_t Keypad3 = PageDown;
constexpr uint8_t Keypad0 = Insert;
constexpr uint8_t KeypadPoint = Delete;

// The letters A..Z, in alphabetical order.
constexpr uint8_t Letters[26] = {A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z};

}  // namespace platform::scan

namespace platform {

// The key that types a letter (either case) or a digit on a US layout;
// Space for any other character, as no host can tell which key typed it.
constexpr uint8_t ScanCodeOfCharacter(char c) {
  if (c >= 'a' && c <= 'z') return scan::Letters[c - 'a'];
  if (c >= 'A' && c <= 'Z') return scan::Letters[c - 'A'];
  if (c == '0') return scan::Digit0;
  if (c >= '1' && c <= '9') return static_cast<uint8_t>(scan::Digit1 + (c - '1'));
  return scan::Space;
}

}  // namespace platform
