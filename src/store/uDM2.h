// The second data module: it holds statements on the table "learned" that no
// command reaches, so it has no operations.
#pragma once

class TDM2 {
public:
    TDM2() = default;
};
