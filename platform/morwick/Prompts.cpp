/*
 * Keeps the installed handler and the prompt history in one process-wide state, created on first
 * use.
 */
#include "morwick/Prompts.h"

namespace Morwick {
namespace Prompts {
namespace {

struct State
{
    Handler handler;
    QList<Prompt> recorded;
};

State& state()
{
    static State s;
    return s;
}

} // namespace

void setHandler(Handler handler)
{
    state().handler = std::move(handler);
}

bool scripted()
{
    return static_cast<bool>(state().handler);
}

QVariant answer(const Prompt& prompt)
{
    // Recorded before the handler runs, so the handler already finds this prompt last in
    // recorded().
    state().recorded.append(prompt);
    return state().handler ? state().handler(prompt) : QVariant();
}

QList<Prompt> recorded()
{
    return state().recorded;
}

void clearRecorded()
{
    state().recorded.clear();
}

} // namespace Prompts
} // namespace Morwick
