// The save hooks every document record implements.
#pragma once

class ISaveData {
public:
    virtual ~ISaveData() = default;
    // Once, on a record just constructed because its document was absent or
    // unreadable: the first-run values.
    virtual void InitData() {}
    // After every load, whether from the text or from InitData.
    virtual void AfterLoadData() {}
    // Before every write of the document.
    virtual void BeforeSave() {}
};
