/*
 * Checks CSignal broadcasting to function and member slots, and the life cycle of
 * reference-counted slots. Connect takes a reference per connection, and a slot whose count is
 * released down to zero goes on a deferred list. Slot_CollectDeferred later deletes the listed
 * slots and returns their size in bytes, 12 for each slot in these tests. SetUp collects anything
 * left over, so each test's returned totals cover only its own slots.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/console.h"
#include "core/garbagecollector.h"
#include "core/registry.h"
#include "core/sigslot.h"
#include "support/testsupport.h"

namespace {

// Outlives every test, so SetUp clears it.
std::vector<std::string> s_received;

void Receive(const char* text)
{
    s_received.push_back(text);
}

struct CListener {
    void OnText(const char* text) { received.push_back(text); }
    std::vector<std::string> received;
};

class SigSlotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestInitConsole();
        s_received.clear();
        Slot_CollectDeferred();
    }
};

} // namespace

TEST_F(SigSlotTest, BroadcastInvokesEachConnectionInOrder)
{
    CSignal<const char*> signal;
    CListener listener;
    auto* function = NewSlot(&Receive);
    auto* member = NewSlot(&listener, &CListener::OnText);
    signal.Connect(function);
    signal.Connect(member);
    signal.Connect(function); // twice: invoked twice
    // Each connection holds its own reference, so two connections of one slot give a count of 2.
    EXPECT_EQ(function->GetRefCount(), 2);
    signal.Broadcast("x");
    EXPECT_EQ(s_received.size(), 2u);
    EXPECT_EQ(listener.received.size(), 1u);

    signal.Disconnect(function); // every connection, count unchanged
    EXPECT_EQ(signal.GetNumConnections(), 1u);
    EXPECT_EQ(function->GetRefCount(), 2);
    // Disconnect left both references in place, so two releases bring the count to zero and defer
    // the slot.
    function->Release();
    function->Release();
    signal.DisconnectAll();
    // Both slots were deferred: the function slot by the releases above, the member slot by
    // DisconnectAll.
    EXPECT_EQ(Slot_CollectDeferred(), 24);
}

TEST_F(SigSlotTest, SlotWithoutTargetDiesAndIsDisconnectedAtTheEnd)
{
    CSignal<const char*> signal;
    // A function slot with a null function is marked dead at its first invocation. The signal
    // drops it once the broadcast ends.
    auto* empty = new CFunctionSlot<const char*>(nullptr);
    auto* live = NewSlot(&Receive);
    signal.Connect(empty);
    signal.Connect(live);
    signal.Connect(empty);
    signal.Broadcast("a");
    EXPECT_FALSE(empty->IsAlive());
    EXPECT_EQ(s_received.size(), 1u); // the live slot still ran
    // Both connections of the dead slot are gone; only the live one stays.
    EXPECT_EQ(signal.GetNumConnections(), 1u);
    // Released once although it was connected twice: one reference remains.
    EXPECT_EQ(empty->GetRefCount(), 1);
    empty->Release();
    // At zero the slot is put on the deferred list, and it stays allocated until the collection
    // below.
    EXPECT_EQ(Slot_GetNumDeferred(), 1u);
    signal.DisconnectAll();
    EXPECT_EQ(Slot_CollectDeferred(), 24);
}

TEST_F(SigSlotTest, OwnerGoneBeforeTheSlot)
{
    CSignal<const char*> signal;
    CListener* listener = new CListener;
    auto* slot = NewSlot(listener, &CListener::OnText);
    signal.Connect(slot);
    signal.Broadcast("one");
    EXPECT_EQ(listener->received.size(), 1u);
    // Clearing the target before deleting the owner is what lets the next broadcast skip the call
    // and drop the slot.
    slot->ClearTarget();
    delete listener;
    signal.Broadcast("two"); // no call into the dead owner; disconnected
    EXPECT_EQ(signal.GetNumConnections(), 0u);
    // Dropping the last connection released the last reference, so the slot was deferred and is
    // now freed.
    EXPECT_EQ(Slot_CollectDeferred(), 12);
}

TEST_F(SigSlotTest, ReleasedSlotsWaitForTheCollector)
{
    auto* slot = NewSlot(&Receive);
    // A fresh slot starts at count 0. AddRef then Release brings it back to zero and defers it
    // instead of deleting it.
    slot->AddRef();
    slot->Release();
    EXPECT_EQ(Slot_GetNumDeferred(), 1u);
    slot->Invoke("still here"); // not deleted yet
    EXPECT_EQ(s_received.size(), 1u);

    CGarbageCollector collector;
    // The label given here names the collector in its report line.
    collector.AddCollector(Slot_CollectDeferred, "Slot Callbacks");
    CConsoleCapture capture;
    collector.Collect();
    EXPECT_EQ(capture.All(), "Garbage Collector: Removed 12 bytes from Slot Callbacks\n");
    EXPECT_EQ(Slot_GetNumDeferred(), 0u);

    // Shutdown collects silently and drops its collectors.
    auto* another = NewSlot(&Receive);
    another->AddRef();
    another->Release();
    capture.Clear();
    collector.Shutdown();
    EXPECT_TRUE(capture.Messages().empty());
    EXPECT_EQ(Slot_GetNumDeferred(), 0u);
    EXPECT_EQ(collector.GetNumCollectors(), 0u);
}

TEST_F(SigSlotTest, ReleasingAtZeroIsAnAssertion)
{
    // Reset before and after, so the recorded assertion neither comes from nor leaks into another
    // test.
    FatalRecorder::Reset();
    auto* slot = NewSlot(&Receive);
    testing::internal::CaptureStdout();
    slot->Release();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Assert Failed:\nm_refCount (src/core/sigslot:"), std::string::npos) << out;
    EXPECT_EQ(Slot_GetNumDeferred(), 0u);
    // Releasing at zero neither deferred nor deleted the slot, so it is deleted by hand.
    delete slot;
    FatalRecorder::Reset();
}

TEST_F(SigSlotTest, RegistryHoldsAReferenceOnItsCallbacks)
{
    // Unary plus turns the capture-free lambda into a plain function pointer for NewSlot.
    auto* slot = NewSlot(+[]() {});
    RegistryCommandDesc desc;
    desc.name = "test_slotref";
    desc.callback = slot;
    ASSERT_NE(Registry().AddCommand(desc), nullptr);
    // The command's reference is the only one, as new slots start at zero.
    EXPECT_EQ(slot->GetRefCount(), 1);
    Registry().RemoveCommand("test_slotref");
    // RemoveCommand released that reference, deferring the slot for collection.
    EXPECT_EQ(Slot_CollectDeferred(), 12);
}
