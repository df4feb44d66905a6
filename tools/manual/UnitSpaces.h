#pragma once

class QTextDocument;

// Keeps a number and its unit on one line ("1 %", "2405 MHz", "-50 dBm"): the blank between
// them in running text becomes a no-break space. Code is left as it is written.
class UnitSpaces {
public:
    static void Bind(QTextDocument& document);
};
