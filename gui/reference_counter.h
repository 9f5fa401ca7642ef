// Shared ownership in the toolkit's style: an object starts with one reference, remember()
// adds one, forget() drops one and deletes the object with the last.
#pragma once

namespace VSTGUI {

class CReferenceCounter {
  public:
    CReferenceCounter() = default;
    CReferenceCounter(const CReferenceCounter&) : references_(1) {}
    CReferenceCounter& operator=(const CReferenceCounter&) { return *this; }
    virtual ~CReferenceCounter() = default;

    void remember() { ++references_; }
    void forget() {
        if (--references_ <= 0) delete this;
    }
    long getNbReference() const { return references_; }

  private:
    long references_ = 1;
};

} // namespace VSTGUI
