#pragma once

// The notice the user sees while the database builds its search indices, which takes minutes
// on a large file. The data layer calls it; the windows implement it (TfrmIndexAlert).
class IndexNotice
{
public:
    virtual ~IndexNotice() = default;
    // Show the notice and paint it now, before the first index is built.
    virtual void showNotice() = 0;
    // Between two indices: let pending window messages run so the notice repaints.
    virtual void processPending() = 0;
    virtual void closeNotice() = 0;
};

// The process-wide notice; none (nothing shown) until the windows install one.
IndexNotice* indexNotice();
void setIndexNotice(IndexNotice* notice);
