#pragma once
// Interfaces through which the construction, the points and the term language reach kinds
// that are defined above the model or that the model only knows by their role: loci, the
// task check and function graphs. A kind implements the interface and answers it from the
// matching query of TRezObj (AsLocus, AsTaskCheck, AsFunctionGraph).
#include <string>
#include <string_view>
#include <vector>

class TRezObj;
class TRezObjListe;

// A locus: the path of a traced point, recorded while something is dragged or sampled on
// demand from a driving object.
class TLocus {
 public:
  virtual ~TLocus() = default;
  // The locus only records the path of its driving point (it is not resampled while that
  // point moves).
  virtual bool RecordsTrace() const = 0;
  // Samples a dynamic locus again; false when the locus is not dynamic.
  virtual bool Resample() = 0;
  // The point was released from its carrier: a locus it drives stops being dynamic.
  virtual void ReleaseDriver(TRezObj* point) {}
  // The recording drag ended: the locus decides whether it is dynamic and how it is drawn.
  virtual void EndRecording() {}
};

// The task check of a construction.
class TTaskCheck {
 public:
  virtual ~TTaskCheck() = default;
  // The test with the chosen objects: 0 passed, 1 not testable, 2 failed.
  virtual int RunCheck(const std::vector<TRezObj*>& objects) = 0;
  // The task's variables, one line each of the form placeholder=kind name.
  virtual std::vector<std::string> VariableLines() const { return {}; }
  // The object that stands for the task variable n (an "@" and n in a condition); the
  // construction's lookups by id hand ids below 1 to it. None by default.
  virtual TRezObj* GetVariableObject(int n) { return nullptr; }
  // The second step of creating a blank check object of `owner` from the task that a
  // file's header brings (condition, variable lines, hint). False for kinds that take no
  // task that way.
  virtual bool TakeTask(TRezObjListe* owner, const std::string& condition, const std::string& variables,
                        const std::string& hint) {
    return false;
  }
};

// A function graph, whose term can be evaluated by other terms (f(x), f'(x)).
class TFunctionGraph {
 public:
  virtual ~TFunctionGraph() = default;
  // The value (order 0) or the derivative (order 1) at x; false when it cannot be computed.
  virtual bool EvaluateFunction(int order, double x, double& y) const = 0;
};

// A kind defined by a term beside its parents: the circle with a radius term, the line at
// an angle term, the function graph. Reached by a cross cast from the object.
class TTermDefined {
 public:
  virtual ~TTermDefined() = default;
  // The second step of making a new object: its parents and its term text.
  virtual void InitWithTerm(const std::vector<TRezObj*>& parents, std::string_view term) = 0;
  // The text of the defining term.
  virtual std::string DefinitionTerm() const = 0;
  // A new defining term: the objects of the old term stop being parents, those of the new
  // one become parents.
  virtual void ReplaceDefinitionTerm(std::string_view term) = 0;
};
