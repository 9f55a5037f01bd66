#pragma once

#include "avm1.h"

namespace velunar::swf {

// One running piece of script: its stack, registers, constants and scope.
struct Avm1::Frame {
    std::shared_ptr<DisplayObject> origin;
    std::weak_ptr<DisplayObject> target;
    std::vector<QString> constants;
    std::vector<Avm1Value> stack;
    std::vector<Avm1Value> registers = std::vector<Avm1Value>(4);
    // What names resolve in, outermost first; the global object comes after all of them.
    std::vector<std::shared_ptr<ScriptObject>> scope;
    std::shared_ptr<ScriptObject> locals; // set inside functions
    Avm1Value self;
    std::shared_ptr<ScriptObject> home; // where the running method was found, for super
    std::shared_ptr<ScriptObject> callee;
    Avm1Value returnValue;
    bool topLevel = true;

    Avm1Value pop()
    {
        if (stack.empty())
            return {};
        Avm1Value v = std::move(stack.back());
        stack.pop_back();
        return v;
    }
    // A call's arguments, first on top: the count wraps to 32 bits, as the player reads it,
    // and a count beyond the stack takes what there is.
    std::vector<Avm1Value> popArgs(const Avm1Value &count)
    {
        const quint32 n = quint32(toInt32(count.toNumber()));
        std::vector<Avm1Value> args;
        const size_t taken = std::min<size_t>(n, stack.size());
        args.reserve(taken);
        for (size_t i = 0; i < taken; ++i)
            args.push_back(pop());
        return args;
    }
    void push(Avm1Value v)
    {
        if (stack.size() < size_t(limits::maxStack))
            stack.push_back(std::move(v));
    }
    DisplayObject *targetObject()
    {
        auto t = target.lock();
        return t ? t.get() : origin.get();
    }
};

} // namespace velunar::swf
